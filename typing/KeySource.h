#pragma once

#include "core/RawValues.h"
#include "typing/KeyEvent.h"

namespace tavelle {

// What the key tap answers for a held event. Ignored for an observed one. `untouched` passes
// like `pass`, and the source does nothing more with the key (another key path has the field:
// a dead key is not kept back to see the key after it).
enum class KeyVerdict { pass, swallow, untouched };

// Why a key source stopped delivering events without being asked to.
enum class KeySourceInterruption {
    timeout,   // the platform gave up waiting for a verdict
    userInput, // the platform switched the source off on its own
};

template <> struct RawValueTable<KeySourceInterruption> {
    using I = KeySourceInterruption;
    static constexpr std::array<std::pair<I, std::string_view>, 2> entries{{
        {I::timeout, "timeout"},
        {I::userInput, "userInput"},
    }};
};

// The receiver of a key source's events: the key tap. Called on the main thread only,
// one event at a time.
class KeySink {
public:
    virtual ~KeySink() = default;
    // A key-down; for a held event the key stays with the source until this returns.
    virtual KeyVerdict keyDown(const KeyEvent& event) = 0;
    // Any mouse button went down (the caret may have moved).
    virtual void pointerDown() = 0;
    // The keyboard focus moved to another element or window, as the platform noticed it;
    // toSecureField when the new one is for secret entry. A sink that passes events on to
    // another must pass this on too; one that keeps no typing state may ignore it.
    virtual void focusChanged(bool toSecureField) { (void)toSecureField; }
    // The source stopped delivering on its own; the sink decides whether to resume() or stop().
    virtual void interrupted(KeySourceInterruption why) = 0;
};

// The platform's system-wide view of the keyboard: X11 grabs and raw events, later an
// input-method or evdev backend on Wayland.
class KeySource {
public:
    virtual ~KeySource() = default;
    // Begins delivering to sink; false when the platform refuses (no access). Idempotent.
    virtual bool start(KeySink& sink) = 0;
    // Stops delivering and releases every grab; no sink call follows. Safe when stopped.
    virtual void stop() = 0;
    // Whether the source is delivering now.
    virtual bool isRunning() const = 0;
    // Switches delivery back on after an interruption, with the same sink.
    virtual void resume() = 0;
    // Whether the source could start now (access present); must not disturb a running source.
    virtual bool probeAccess() = 0;
};

} // namespace tavelle
