#pragma once

#include <cctype>
#include <string>
#include <string_view>

namespace tavelle::tests {

// A parameterized case's name from what it is about: "bytes beyond ASCII" -> BytesBeyondASCII.
// Test names take letters, digits and underscores only.
inline std::string caseName(std::string_view what) {
    std::string name;
    bool upper = true;
    for (const char c : what) {
        if (static_cast<unsigned char>(c) >= 0x80)
            continue; // letters beyond ASCII are left out, the word goes on
        if (std::isalnum(static_cast<unsigned char>(c))) {
            name += upper ? char(std::toupper(static_cast<unsigned char>(c))) : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    return name.empty() ? std::string("Unnamed") : name;
}

} // namespace tavelle::tests
