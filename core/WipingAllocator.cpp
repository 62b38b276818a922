#include "core/WipingAllocator.h"

#include <cstring>

namespace tavelle {

void wipeMemory(void* data, size_t size) noexcept {
    if (data && size)
        explicit_bzero(data, size);
}

namespace {

template <class String> void wipeAll(String& text) noexcept {
    // Shortening leaves the old characters past the end: the whole capacity is zeroed. The
    // capacity is already there, so growing to it allocates nothing.
    text.resize(text.capacity());
    wipeMemory(text.data(), text.size());
    text.clear();
}

} // namespace

void wipeString(WipedString& text) noexcept {
    wipeAll(text);
}

void wipeString(std::string& text) noexcept {
    wipeAll(text);
}

} // namespace tavelle
