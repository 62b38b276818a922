#pragma once

namespace tavelle {

// Whether the system replaces quotes in every application by itself. Linux desktops have no
// such setting, so Tavelle never competes with one.
inline bool isSmartQuoteSubstitutionEnabled() {
    return false;
}

} // namespace tavelle
