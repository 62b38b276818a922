#include "core/TypedBuffer.h"

#include "core/Unicode.h"

#include <unicode/utf8.h>

namespace tavelle {

namespace {

// Whether a single scalar typed after `previous` might join its character; when it cannot,
// the scalar starts a character of its own and no segmentation is needed.
bool mayJoin(UChar32 previous, UChar32 next) {
    return !unicode::standsAlone(previous) || !unicode::standsAlone(next) ||
           (previous == '\r' && next == '\n');
}

} // namespace

// Room for a full buffer of ordinary characters from the start: the text never sits in the
// string's own inline storage, which stays behind when the string moves to the heap.
constexpr size_t reservedBytes = TypedBuffer::limit * 4;

TypedBuffer::TypedBuffer() {
    text_.reserve(reservedBytes);
}

TypedBuffer::~TypedBuffer() {
    wipeString(text_);
}

void TypedBuffer::append(std::string_view characters) {
    if (characters.empty())
        return;
    const auto* bytes = reinterpret_cast<const uint8_t*>(characters.data());
    const auto length = static_cast<int32_t>(characters.size());
    int32_t end = 0;
    UChar32 next;
    U8_NEXT(bytes, end, length, next);
    if (end == length && next >= 0) {
        bool separate = text_.empty();
        if (!separate) {
            const auto* own = reinterpret_cast<const uint8_t*>(text_.data());
            int32_t at = static_cast<int32_t>(text_.size());
            UChar32 previous;
            U8_PREV(own, 0, at, previous);
            separate = !mayJoin(previous, next);
        }
        if (separate) {
            text_.append(characters);
            lengths_.push_back(static_cast<uint32_t>(length));
            trimFront();
            return;
        }
    }
    // Otherwise the new text may join the last character (a combining mark, a ZWJ
    // sequence, CR LF): segment the last character together with it.
    WipedString tail;
    if (!lengths_.empty()) {
        tail = text_.substr(text_.size() - lengths_.back());
        dropBytes(lengths_.back());
        lengths_.pop_back();
    }
    unicode::appendSanitized(characters, tail);
    const SegmentedText segmented(tail);
    for (size_t i = 0; i < segmented.size(); ++i)
        lengths_.push_back(segmented[i].end - segmented[i].begin);
    text_.append(segmented.utf8());
    trimFront();
}

void TypedBuffer::trimFront() {
    size_t bytes = 0;
    while (lengths_.size() > limit) {
        bytes += lengths_.front();
        lengths_.pop_front();
    }
    if (bytes) {
        // Erasing moves the rest forward; the copy of the end it leaves is zeroed too.
        text_.erase(0, bytes);
        const size_t end = text_.size();
        text_.resize(end + bytes);
        dropBytes(bytes);
    }
}

void TypedBuffer::dropBytes(size_t bytes) {
    const size_t end = text_.size() - bytes;
    wipeMemory(text_.data() + end, bytes);
    text_.resize(end);
}

void TypedBuffer::deleteLast() {
    if (lengths_.empty())
        return;
    dropBytes(lengths_.back());
    lengths_.pop_back();
}

void TypedBuffer::reset() {
    wipeString(text_);
    lengths_.clear();
}

} // namespace tavelle
