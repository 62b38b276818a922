#pragma once

#include "core/FollowUp.h"
#include "core/TypedBuffer.h"
#include "typing/DeadKeys.h"
#include "typing/EditDecider.h"
#include "typing/KeyInjector.h"
#include "typing/KeySource.h"
#include "typing/LogSink.h"

#include <cstdint>
#include <functional>

namespace tavelle {

// Where every key press of the user enters: keeps what was just typed, finds quote keys
// (dead keys included), asks the decider and types its edit instead of the key, and takes
// the edit back on the Backspace right after it.
class KeyTap final : public KeySink {
public:
    KeyTap(EditDecider& decider, KeySource& source, KeyInjector& injector, DeadKeys deadKeys,
           LogSink* log = nullptr);
    ~KeyTap() override;

    // True when the source delivers (also when it already did); false when refused.
    bool start();
    // Stops the source and calls onStop.
    void stop();
    bool isRunning() const { return source_.isRunning(); }
    std::function<void()> onStop;

    KeyVerdict keyDown(const KeyEvent& event) override;
    void pointerDown() override;
    void focusChanged(bool toSecureField) override;
    void interrupted(KeySourceInterruption why) override;

    const TypedBuffer& buffer() const { return buffer_; }
    const FollowUp& followUp() const { return followUp_; }
    const DeadKeys& deadKeys() const { return deadKeys_; }
    int32_t targetProcess() const { return targetProcess_; }
    // The decider found a password field (or the platform reported one): nothing is kept
    // until the platform reports another field, a quote key finds one, or the window changes.
    bool isInSecureField() const { return inSecureField_; }

    // Keys after which the caret may be anywhere in the field: the typing run ends.
    static bool endsTypingRun(uint32_t keysym);
    // Keys that commonly move the focus to another field (or close the window).
    static bool leavesField(uint32_t keysym);
    // How many characters typed after a move a late notice of it may still find: past that the
    // notice tells of a move of its own.
    static constexpr size_t lateNoticeReach = 64;

private:
    void forget();
    // A key ended the run and most likely moved the focus: the platform's notice of that move
    // may come after keys typed into the new field.
    void endRunByMove(bool afterNotice);
    // Posts the edit as one: `deletions` characters of the buffer taken out, then insert;
    // first `inField`, typed after the buffer and already in the field. The buffer follows
    // what was posted, which is returned (its deletions count the one of `inField`).
    KeyInjector::Posted carryOut(int deletions, std::string_view insert, int loggedDeletions,
                                 std::string_view inField = {});
    void log(std::string_view line);

    EditDecider& decider_;
    KeySource& source_;
    KeyInjector& injector_;
    DeadKeys deadKeys_;
    LogSink* log_;
    TypedBuffer buffer_;
    FollowUp followUp_;
    int32_t targetProcess_ = 0;
    uint64_t targetWindow_ = 0;
    bool inSecureField_ = false;
    bool awaitsFocusNotice_ = false; // see endRunByMove
    bool lastWasNotice_ = false;     // nothing came between the last focus notice and now
};

} // namespace tavelle
