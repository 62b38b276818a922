#include "typing/KeyInjector.h"

#include "core/Unicode.h"

namespace tavelle {

KeyInjector::Posted KeyInjector::replaceBefore(int deletions, std::string_view insert) {
    Posted posted;
    for (; posted.deleted < deletions; ++posted.deleted)
        if (!pressBackspace())
            return posted; // typing after a deletion that failed would land in the wrong place
    const SegmentedText characters(insert);
    for (; posted.typed < characters.size(); ++posted.typed)
        if (!typeCharacter(characters.character(posted.typed)))
            break;
    return posted;
}

} // namespace tavelle
