#pragma once

#include "core/WipingAllocator.h"

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace tavelle {

// The last characters typed in the current application, as the key tap saw and typed them.
// Appending runs on every keystroke, so only the end of the text is ever re-segmented. What
// was typed may be secret: the text's memory is zeroed on reset and before it is freed.
class TypedBuffer {
public:
    static constexpr size_t limit = 300;

    TypedBuffer();
    ~TypedBuffer();
    TypedBuffer(const TypedBuffer&) = default;
    TypedBuffer& operator=(const TypedBuffer&) = default;

    std::string_view text() const { return text_; }
    size_t size() const { return lengths_.size(); }
    bool empty() const { return lengths_.empty(); }

    // All the memory the text lives in, its unused part included: what a look at the
    // process's memory would find.
    std::string_view storage() const { return {text_.data(), text_.capacity()}; }

    void append(std::string_view characters);
    void deleteLast();
    void reset();

private:
    void trimFront();
    // Takes the last bytes off the text, zeroing them.
    void dropBytes(size_t bytes);

    WipedString text_;
    std::deque<uint32_t> lengths_; // bytes of each character, oldest first
};

} // namespace tavelle
