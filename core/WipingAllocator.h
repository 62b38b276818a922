#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace tavelle {

// Overwrites memory with zeros in a way the compiler may not leave out, even when the memory
// is never read again.
void wipeMemory(void* data, size_t size) noexcept;

// An allocator that wipes every block before giving it back: text typed by the user leaves
// nothing behind in freed memory when its string grows, shrinks or goes.
template <class T> struct WipingAllocator {
    using value_type = T;

    WipingAllocator() noexcept = default;
    template <class U> WipingAllocator(const WipingAllocator<U>&) noexcept {}

    T* allocate(size_t count) { return std::allocator<T>().allocate(count); }
    void deallocate(T* data, size_t count) noexcept {
        wipeMemory(data, count * sizeof(T));
        std::allocator<T>().deallocate(data, count);
    }
    template <class U> bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
};

using WipedString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

// Empties a string and zeroes all of its storage, the part past its end included; also for
// a plain string that carried typed text across an interface.
void wipeString(WipedString& text) noexcept;
void wipeString(std::string& text) noexcept;

} // namespace tavelle
