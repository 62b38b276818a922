#pragma once

#include "core/WipingAllocator.h"
#include "platform/linux/atspi/AtspiCallTime.h"

#include <cstdint>
#include <string>

typedef struct _AtspiAccessible AtspiAccessible;

namespace tavelle {

class AtspiUnresponsiveApps;

// Where the caret is inside a rich-text field and what stands before it there. A browser's
// editable element (contenteditable: web mail, chat and note editors) holds its paragraphs,
// lists and links as elements of their own: its text shows each of them as one object
// replacement character (U+FFFC), and the caret and the typed text are in the innermost one.
// The caret is followed down those objects; the text before that element, back to the field's
// start or for at most `window` code points, is gathered from the elements before it, each
// paragraph ending in a line break. What is read is wiped once done with. Main thread only.
class AtspiCaretText {
public:
    static constexpr char32_t objectReplacement = U'\uFFFC';
    // How many objects are followed down, and how many are read for the text before.
    static constexpr int depthLimit = 8;
    static constexpr int objectLimit = 24;

    struct Found {
        AtspiAccessible* leaf = nullptr; // owned; the field itself when the caret is in it
        int64_t caret = -1;              // in the leaf's text
        WipedString before;              // the text before the leaf, within the field
        int64_t beforeLength = 0;        // its code points
    };

    // field: the focused editable element; caret: its caret offset. Reads within the time.
    static Found find(AtspiUnresponsiveApps& unresponsive, int32_t pid, AtspiAccessible* field,
                      int64_t caret, int64_t window, const AtspiCallTime& time);
    // Replaces each object replacement character of the text with the text of its object,
    // read within the time; a character whose object cannot be read is left out. start: the
    // text's offset in the holder. The text's old storage is wiped.
    static void expand(AtspiUnresponsiveApps& unresponsive, int32_t pid, AtspiAccessible* holder,
                       std::string& text, int64_t start, const AtspiCallTime& time);
};

} // namespace tavelle
