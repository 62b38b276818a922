#pragma once

#include "typing/ProcessTable.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace tavelle {

// The process of the application whose field the input method serves, from what the session
// tells: each source in turn (the compositor's IPC, the accessibility bus's focused element),
// then a process running the program the client names. An answer counts only for a process
// that runs: a source may still name one that has exited.
class InputMethodFrontProcess {
public:
    // One way the session tells the process in front; 0 when it cannot.
    using Source = std::function<int32_t()>;

    InputMethodFrontProcess(std::vector<Source> sources, ProcessTable& processes)
        : sources_(std::move(sources)), processes_(processes) {}

    // clientName: what the focused client calls itself ("gtk3-im:gedit"); 0 when nobody
    // can tell.
    int32_t find(std::string_view clientName) const;

private:
    std::vector<Source> sources_;
    ProcessTable& processes_;
};

} // namespace tavelle
