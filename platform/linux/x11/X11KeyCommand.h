#pragma once

#include "platform/linux/x11/X11KeyInjector.h"

#include <cstdint>
#include <vector>

namespace tavelle {

// The main thread's answer on a held key.
struct X11KeyCommand {
    enum class Action { replay, swallow, holdNext };
    uint64_t id = 0;
    Action action = Action::replay;
    std::vector<X11KeyInjector::Key> keys; // typed in the held key's place, or ahead of it
    uint32_t keycode = 0;                  // the held key's
    // The main thread reports (landed()) when the field shows the BackSpaces carried out: Tavelle's
    // among `keys`, or the held key itself, a BackSpace passed on.
    bool awaitsLanding = false;
    // For holdNext: what stands for the dead key, typed ahead of the key after it when that one
    // is passed on without an answer (the application never saw the dead key).
    std::vector<X11KeyInjector::Key> deadKey;
};

} // namespace tavelle
