#pragma once

#include "platform/fake/FakeTextField.h"
#include "typing/DeadKeys.h"
#include "typing/KeySource.h"

#include <functional>
#include <optional>
#include <vector>

namespace tavelle {

// A key source that simulates the focused application too: keys the tap lets through reach
// the simulated field, composed by the application's own dead-key handling when one is set.
// By default it delivers like the X11 backend: quote keys, dead keys and the key completing
// a dead key are held for the verdict; every other key is observed after the field got it.
class FakeKeySource final : public KeySource {
public:
    explicit FakeKeySource(FakeTextField& field) : field_(field) {}

    bool start(KeySink& sink) override;
    void stop() override { sink_ = nullptr; }
    bool isRunning() const override { return sink_ != nullptr; }
    void resume() override { ++resumes; }
    bool probeAccess() override { return hasAccess; }

    // The user presses a key: delivered (held or observed) and applied to the field.
    KeyVerdict press(KeyEvent event);
    void click();
    // The platform noticed the focus move (an accessibility focus event).
    void focusChanged(bool toSecureField = false);
    void switchOff(KeySourceInterruption why);
    // An event Tavelle posted passing by the source again.
    void echo(KeyEvent event);
    // The application committed injected text: its pending dead key is gone.
    void applicationCommitted();

    // Which events are held; the default mimics X11 (see above).
    std::function<bool(const FakeKeySource&, const KeyEvent&)> isHeld = x11Holding;
    static bool x11Holding(const FakeKeySource& source, const KeyEvent& event);
    static bool allHeld(const FakeKeySource&, const KeyEvent&) { return true; }

    // The application's own composition of dead keys; none: each key inserts its text.
    std::optional<DeadKeys> composer;
    // The application's own use of a key before it types anything: true when it took the key
    // (a Tab that moves the focus to the next field).
    std::function<bool(const KeyEvent&)> applicationTakes;
    bool hasAccess = true;
    bool refusesStart = false;
    int resumes = 0;
    std::vector<KeyVerdict> verdicts;

private:
    void deliverToApplication(const KeyEvent& event);

    FakeTextField& field_;
    KeySink* sink_ = nullptr;
};

} // namespace tavelle
