#include "platform/linux/ibus/InputMethodAppLookup.h"

#include "core/Unicode.h"

namespace tavelle {

std::string InputMethodAppLookup::programOf(std::string_view clientName) {
    const size_t colon = clientName.find(':');
    if (colon == std::string_view::npos)
        return {};
    // Shown to the user and written to the log: bounded, well-formed, one line.
    std::string program = unicode::sanitized(clientName.substr(colon + 1, 64));
    std::erase_if(program, [](char c) { return static_cast<unsigned char>(c) < 0x20; });
    return program;
}

AppInfo InputMethodAppLookup::appFor(int32_t pid) {
    if (pid > 0)
        return processes_.appFor(pid);
    if (InputContext* context = focus_.context())
        if (std::string program = programOf(context->clientName()); !program.empty())
            return AppInfo{std::nullopt, program};
    return AppInfo{std::nullopt, "pid " + std::to_string(pid)};
}

} // namespace tavelle
