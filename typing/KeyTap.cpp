#include "typing/KeyTap.h"

#include "core/Unicode.h"
#include "core/WipingAllocator.h"

#include <algorithm>
#include <string>
#include <utility>
#include <xkbcommon/xkbcommon-keysyms.h>

namespace tavelle {

namespace {
constexpr uint32_t shortcutModifiers = Modifier::control | Modifier::alt | Modifier::super;
} // namespace

KeyTap::KeyTap(EditDecider& decider, KeySource& source, KeyInjector& injector, DeadKeys deadKeys,
               LogSink* log)
    : decider_(decider), source_(source), injector_(injector), deadKeys_(std::move(deadKeys)),
      log_(log) {}

KeyTap::~KeyTap() {
    if (source_.isRunning())
        source_.stop();
}

bool KeyTap::endsTypingRun(uint32_t keysym) {
    switch (keysym) {
    case XKB_KEY_Left:
    case XKB_KEY_Right:
    case XKB_KEY_Up:
    case XKB_KEY_Down:
    case XKB_KEY_Home:
    case XKB_KEY_End:
    case XKB_KEY_Page_Up:
    case XKB_KEY_Page_Down:
    case XKB_KEY_Delete:
    case XKB_KEY_KP_Left:
    case XKB_KEY_KP_Right:
    case XKB_KEY_KP_Up:
    case XKB_KEY_KP_Down:
    case XKB_KEY_KP_Home:
    case XKB_KEY_KP_End:
    case XKB_KEY_KP_Page_Up:
    case XKB_KEY_KP_Page_Down:
    case XKB_KEY_KP_Delete:
        return true;
    default:
        return false;
    }
}

// Return ends the run in every field: the tap cannot tell a single-line field from a
// multi-line one without asking the application on every key, and a multi-line field's own
// text still gives the next decision its context.
bool KeyTap::leavesField(uint32_t keysym) {
    switch (keysym) {
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab:
    case XKB_KEY_KP_Tab:
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter:
    case XKB_KEY_ISO_Enter:
    case XKB_KEY_Escape:
        return true;
    default:
        return false;
    }
}

namespace {
bool isTab(uint32_t keysym) {
    return keysym == XKB_KEY_Tab || keysym == XKB_KEY_ISO_Left_Tab || keysym == XKB_KEY_KP_Tab;
}
} // namespace

bool KeyTap::start() {
    if (source_.isRunning())
        return true;
    if (!source_.start(*this))
        return false;
    log("Event tap started");
    return true;
}

void KeyTap::stop() {
    source_.stop();
    if (onStop)
        onStop();
}

void KeyTap::interrupted(KeySourceInterruption why) {
    forget();
    if (source_.probeAccess()) {
        log("Event tap was turned off (" + std::string(rawValue(why)) + "); turning it back on");
        source_.resume();
        return;
    }
    log("Event tap was turned off without access; removing it");
    stop();
}

void KeyTap::pointerDown() {
    lastWasNotice_ = false;
    // A click mostly moves the caret within the field: no notice is awaited.
    forget();
}

void KeyTap::forget() {
    buffer_.reset();
    decider_.forgetTyped();
    followUp_.reset();
    deadKeys_.reset();
    awaitsFocusNotice_ = false;
}

void KeyTap::endRunByMove(bool afterNotice) {
    forget();
    // A notice just before the key may have been this very move's (the application was
    // quicker than the key's delivery here): then none is awaited.
    awaitsFocusNotice_ = !afterNotice;
}

// The report of the focus may come before or after the key that moved it, and after keys
// typed into the new field: a notice awaited since such a key keeps what was typed since.
// Any other ends the run. What was typed into a password field is never kept.
void KeyTap::focusChanged(bool toSecureField) {
    if (toSecureField || !awaitsFocusNotice_ || buffer_.size() > lateNoticeReach)
        forget();
    awaitsFocusNotice_ = false;
    lastWasNotice_ = true;
    inSecureField_ = toSecureField;
}

void KeyTap::log(std::string_view line) {
    if (log_ && decider_.keepsDebugLog())
        log_->write("KeyTap", line);
}

KeyVerdict KeyTap::keyDown(const KeyEvent& event) {
    if (event.isOwn)
        return KeyVerdict::pass;
    const bool afterNotice = std::exchange(lastWasNotice_, false);
    if (event.isSecureInput) {
        forget();
        return KeyVerdict::pass;
    }
    if (event.pid != targetProcess_ || event.window != targetWindow_) {
        endRunByMove(afterNotice);
        inSecureField_ = false;
        targetProcess_ = event.pid;
        targetWindow_ = event.window;
    }
    if (leavesField(event.keysym)) {
        if (isTab(event.keysym))
            endRunByMove(afterNotice);
        else
            forget();
        return KeyVerdict::pass;
    }
    if (event.modifiers & shortcutModifiers) {
        forget();
        return KeyVerdict::pass;
    }
    const bool held = event.delivery == KeyDelivery::held;

    if (event.keysym == XKB_KEY_BackSpace) {
        deadKeys_.reset();
        if (inSecureField_)
            return KeyVerdict::pass;
        if (auto rewrite = followUp_.backspace()) {
            if (held) {
                if (carryOut(rewrite->deleteCount, rewrite->insert, rewrite->deleteCount) !=
                    KeyInjector::Posted{})
                    return KeyVerdict::swallow;
                // Nothing could be posted: the user's Backspace does its own work.
                buffer_.deleteLast();
                return KeyVerdict::pass;
            }
            // The application has already deleted the last inserted character itself.
            buffer_.deleteLast();
            carryOut(std::max(rewrite->deleteCount - 1, 0), rewrite->insert, rewrite->deleteCount);
            return KeyVerdict::pass;
        }
        if (held && !buffer_.empty())
            injector_.noteTypedBefore(buffer_.text());
        buffer_.deleteLast();
        return KeyVerdict::pass;
    }
    if (endsTypingRun(event.keysym)) {
        forget();
        return KeyVerdict::pass;
    }

    const std::string text =
        deadKeys_.translate(event.keycode, event.modifiers, event.layout, event.text);
    const bool isQuoteKey = !(event.modifiers & Modifier::altGr) && (text == "\"" || text == "'");
    if (isQuoteKey) {
        const EditDecider::Answer answer = decider_.decide(text, buffer_.text(), targetProcess_);
        if (answer.isSecureField) {
            forget();
            inSecureField_ = true;
            return KeyVerdict::pass;
        }
        // Asked again in what was a password field: the focus has moved on unnoticed.
        inSecureField_ = false;
        const std::optional<FollowUp::Rewrite>& edit = answer.edit;
        if (edit && (edit->deleteCount > 0 || edit->insert != text)) {
            const SegmentedText current(buffer_.text());
            const size_t count = std::min<size_t>(
                static_cast<size_t>(std::max(edit->deleteCount, 0)), current.size());
            WipedString deleted(current.slice(current.size() - count, current.size()));
            // Never more than the tap saw typed: what lies before that is not known to be ours.
            const int deletions = static_cast<int>(count);
            // An observed quote is already in the field: it is taken out first.
            const std::string_view inField = held ? std::string_view() : text;
            const KeyInjector::Posted posted =
                carryOut(deletions, edit->insert, deletions, inField);
            if (posted == KeyInjector::Posted{}) {
                // Nothing could be posted: the key types itself, as without Tavelle.
                wipeString(deleted);
                followUp_.reset();
                buffer_.append(text);
                return KeyVerdict::pass;
            }
            // Only a whole edit can be taken back.
            const KeyInjector::Posted whole{deletions + (inField.empty() ? 0 : 1),
                                            SegmentedText(edit->insert).size()};
            if (posted == whole)
                followUp_.edited(deleted, text, edit->insert);
            else
                followUp_.reset();
            wipeString(deleted);
            return KeyVerdict::swallow;
        }
    }
    followUp_.reset();
    if (!inSecureField_)
        buffer_.append(text);
    return KeyVerdict::pass;
}

KeyInjector::Posted KeyTap::carryOut(int deletions, std::string_view insert, int loggedDeletions,
                                     std::string_view inField) {
    const SegmentedText characters(insert);
    if (loggedDeletions > 0)
        log("Rewrite: deleted " + std::to_string(loggedDeletions) + ", typed " +
            std::to_string(characters.size()) + " characters");
    const int inFieldCount = inField.empty() ? 0 : 1;
    if (inFieldCount > 0) {
        WipedString typed(buffer_.text());
        typed += inField;
        injector_.noteTypedBefore(typed);
        wipeString(typed);
    } else if (deletions > 0) {
        injector_.noteTypedBefore(buffer_.text());
    }
    const KeyInjector::Posted posted = injector_.replaceBefore(deletions + inFieldCount, insert);
    // The buffer follows what was posted; the quote in the field is not in it yet.
    for (int i = inFieldCount; i < posted.deleted; ++i)
        buffer_.deleteLast();
    buffer_.append(characters.slice(0, std::min(posted.typed, characters.size())));
    if (posted.deleted < deletions + inFieldCount || posted.typed < characters.size())
        log("Edit posted in part: deleted " + std::to_string(posted.deleted) + " of " +
            std::to_string(deletions + inFieldCount) + ", typed " + std::to_string(posted.typed) +
            " of " + std::to_string(characters.size()) + " characters");
    return posted;
}

} // namespace tavelle
