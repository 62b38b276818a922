#pragma once

#include <cstddef>
#include <string_view>

namespace tavelle {

// Posts synthetic typing to the focused application. Every event it posts must come back to
// the key tap (if at all) with KeyEvent::isOwn set. The key tap may call it while a held key
// awaits its verdict (which is then "swallow"); the backend must deliver the injected events
// after that key has been swallowed, in call order, e.g. by queueing them until the verdict
// is applied.
class KeyInjector {
public:
    // How much of an edit was posted: deletions first, then a beginning of the inserted text.
    struct Posted {
        int deleted = 0;
        size_t typed = 0; // user-perceived characters
        bool operator==(const Posted&) const = default;
    };

    virtual ~KeyInjector() = default;
    // One Backspace press and release with no modifiers; false when it could not be posted.
    virtual bool pressBackspace() = 0;
    // Types one user-perceived character (UTF-8) as ordinary typing, independent of the
    // current modifiers, Caps Lock and layout; false when it could not be posted.
    virtual bool typeCharacter(std::string_view character) = 0;
    // One edit: deletes `deletions` user-perceived characters before the caret, then types
    // `insert`; types only once every deletion was posted. A backend whose client applies only
    // the last deletion and the last text of an edit sends each once. By default a Backspace
    // per deletion, then a character at a time, stopping at the first that could not be
    // posted.
    virtual Posted replaceBefore(int deletions, std::string_view insert);
    // Before Backspaces (Tavelle's, or a held one of the user's that is let through): what the
    // field holds right before the caret as far as the tap saw it typed. A backend that waits
    // for an application to carry Backspaces out tells from it when the field has caught up
    // with the keys before them.
    virtual void noteTypedBefore(std::string_view typed) { (void)typed; }
};

} // namespace tavelle
