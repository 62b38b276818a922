#pragma once

#include "platform/linux/ibus/InputContext.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace tavelle {

// Which field the input-method engine serves now, shared by its key source, injector and
// accessibility, and by the X11 key path that stands aside meanwhile. Main thread only.
class InputMethodFocus {
public:
    // The process of the application in front, 0 when the session cannot tell (Wayland).
    using FrontProcess = std::function<int32_t()>;

    explicit InputMethodFocus(FrontProcess frontProcess = {})
        : frontProcess_(std::move(frontProcess)) {}

    InputContext* context() const { return context_; }
    // The engine handles the focused field: other key paths must leave its keys alone.
    bool handlesFocus() const { return context_ != nullptr; }

    void focusIn(InputContext& context) {
        context_ = &context;
        pid_.reset();
    }
    // Only the context that has the focus can give it up.
    void focusOut(const InputContext& context) {
        if (context_ == &context) {
            context_ = nullptr;
            pid_.reset();
        }
    }

    // Asked once per focus and again after frontChanged(): at focus-in the window manager
    // may not have moved its own yet.
    int32_t pid() {
        if (!pid_)
            pid_ = frontProcess_ ? frontProcess_() : 0;
        return *pid_;
    }
    // A source of the process in front tells of a change: the field's application may be
    // told only now (its window's focus and the input method's reach Tavelle each on its own
    // way), or the one asked before was the window left.
    void frontChanged() { pid_.reset(); }

    // Counts the keys handled, so that an edit knows which key it belongs to.
    uint64_t keySerial() const { return keySerial_; }
    void nextKey() { ++keySerial_; }

    // Keys forwarded for the current key reach the client after it; the client may answer
    // them with a reset, which says nothing about the caret.
    void forwardedDuringKey() { forwardedAt_ = keySerial_; }
    bool isEchoOfForwardedKeys() const { return forwardedAt_ == keySerial_; }

private:
    FrontProcess frontProcess_;
    InputContext* context_ = nullptr;
    std::optional<int32_t> pid_;
    uint64_t keySerial_ = 0;
    std::optional<uint64_t> forwardedAt_;
};

} // namespace tavelle
