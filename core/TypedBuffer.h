#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace tavelle {

// The last characters typed in the current application, as the key tap saw and typed them.
// Appending runs on every keystroke, so only the end of the text is ever re-segmented.
class TypedBuffer {
public:
    static constexpr size_t limit = 300;

    const std::string& text() const { return text_; }
    size_t size() const { return lengths_.size(); }
    bool empty() const { return lengths_.empty(); }

    void append(std::string_view characters);
    void deleteLast();
    void reset();

private:
    void trimFront();

    std::string text_;
    std::deque<uint32_t> lengths_; // bytes of each character, oldest first
};

} // namespace tavelle
