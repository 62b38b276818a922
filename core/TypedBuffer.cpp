#include "core/TypedBuffer.h"

#include "core/Unicode.h"

namespace tavelle {

void TypedBuffer::append(std::string_view characters) {
    if (characters.empty())
        return;
    // A lone ASCII character after an ASCII one always starts a new character, except LF
    // after CR.
    if (characters.size() == 1 && static_cast<unsigned char>(characters[0]) < 0x80 &&
        (text_.empty() ||
         (static_cast<unsigned char>(text_.back()) < 0x80 &&
          !(text_.back() == '\r' && characters[0] == '\n')))) {
        text_ += characters[0];
        lengths_.push_back(1);
        trimFront();
        return;
    }
    // Otherwise the new text may join the last character (a combining mark, a ZWJ
    // sequence, CR LF): segment the last character together with it.
    std::string tail;
    if (!lengths_.empty()) {
        tail = text_.substr(text_.size() - lengths_.back());
        text_.resize(text_.size() - lengths_.back());
        lengths_.pop_back();
    }
    tail += unicode::sanitized(characters);
    const SegmentedText segmented(tail);
    for (size_t i = 0; i < segmented.size(); ++i)
        lengths_.push_back(segmented[i].end - segmented[i].begin);
    text_ += segmented.utf8();
    trimFront();
}

void TypedBuffer::trimFront() {
    size_t bytes = 0;
    while (lengths_.size() > limit) {
        bytes += lengths_.front();
        lengths_.pop_front();
    }
    if (bytes)
        text_.erase(0, bytes);
}

void TypedBuffer::deleteLast() {
    if (lengths_.empty())
        return;
    text_.resize(text_.size() - lengths_.back());
    lengths_.pop_back();
}

void TypedBuffer::reset() {
    text_.clear();
    lengths_.clear();
}

} // namespace tavelle
