/*
 * Chooses the session's typing backend, which is always the X11 one.
 */
#include "app/TypingBackend.h"

#include "app/X11TypingBackend.h"

namespace tavelle {

std::unique_ptr<TypingBackend> TypingBackend::forSession() {
    return std::make_unique<X11TypingBackend>();
}

} // namespace tavelle
