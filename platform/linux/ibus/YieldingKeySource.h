#pragma once

#include "typing/KeySource.h"

#include <functional>

namespace tavelle {

// A key source that stands aside while another key path handles the focused field (the
// input-method engine on X11): its keys pass untouched and the key tap forgets what it saw,
// so that never both act on one key.
class YieldingKeySource final : public KeySource, private KeySink {
public:
    using HandledElsewhere = std::function<bool()>;

    YieldingKeySource(KeySource& inner, HandledElsewhere handledElsewhere)
        : inner_(inner), handledElsewhere_(std::move(handledElsewhere)) {}

    bool start(KeySink& sink) override {
        sink_ = &sink;
        return inner_.start(*this);
    }
    void stop() override { inner_.stop(); }
    bool isRunning() const override { return inner_.isRunning(); }
    void resume() override { inner_.resume(); }
    bool probeAccess() override { return inner_.probeAccess(); }

private:
    KeyVerdict keyDown(const KeyEvent& event) override {
        if (handledElsewhere_ && handledElsewhere_()) {
            if (!yielded_)
                sink_->pointerDown(); // what it saw before belongs to another field
            yielded_ = true;
            return KeyVerdict::untouched;
        }
        if (yielded_)
            sink_->pointerDown();
        yielded_ = false;
        return sink_->keyDown(event);
    }
    void pointerDown() override { sink_->pointerDown(); }
    void focusChanged(bool toSecureField) override { sink_->focusChanged(toSecureField); }
    void interrupted(KeySourceInterruption why) override { sink_->interrupted(why); }

    KeySource& inner_;
    HandledElsewhere handledElsewhere_;
    KeySink* sink_ = nullptr;
    bool yielded_ = false;
};

} // namespace tavelle
