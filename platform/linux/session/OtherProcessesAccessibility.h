#pragma once

#include "typing/Accessibility.h"

#include <cstdint>

namespace tavelle {

// The accessibility service for every process but Tavelle's own. Tavelle's windows answer
// accessibility calls on its main thread, which is the thread waiting for the key's decision:
// a quote typed into them is decided from the typed text alone.
class OtherProcessesAccessibility final : public Accessibility {
public:
    OtherProcessesAccessibility(Accessibility& inner, int32_t ownPid)
        : inner_(inner), ownPid_(ownPid) {}

    std::unique_ptr<AccessibleElement> focusedElement(int32_t pid, Timeout timeout) override {
        return pid == ownPid_ ? nullptr : inner_.focusedElement(pid, timeout);
    }
    std::optional<std::string> focusedWindow(int32_t pid, Timeout timeout) override {
        if (pid == ownPid_)
            return std::nullopt;
        return inner_.focusedWindow(pid, timeout);
    }

private:
    Accessibility& inner_;
    int32_t ownPid_;
};

} // namespace tavelle
