#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tavelle {

// Positions in accessible text count Unicode code points (what AT-SPI counts), not bytes.
struct TextRange {
    int64_t location = 0;
    int64_t length = 0;
    bool operator==(const TextRange&) const = default;
};

// What kind of element has the focus.
struct ElementRole {
    std::string name;                   // the platform's role name, e.g. "entry", "text"
    std::optional<std::string> subrole; // a finer kind where the platform has one, e.g. "searchbox"
    bool isPassword = false;            // an element for secret entry: nothing more may be read
    bool isSearchField = false;
    bool isTerminal = false; // a terminal emulator's screen
    bool isURLField = false; // the field takes a web or e-mail address
    bool operator==(const ElementRole&) const = default;
};

// The focused element of an application. Every call is bounded by `timeout`: it must return
// (with nullopt if need be) within about that time, never block longer, and never throw.
// nullopt means the platform had no answer: an error, a missing value or a wrong type.
class AccessibleElement {
public:
    using Timeout = std::chrono::microseconds;
    virtual ~AccessibleElement() = default;

    // Role, subrole and whether it is a password field.
    virtual std::optional<ElementRole> role(Timeout timeout) = 0;
    // The caret's selection: location = start, length = selected code points (0 for a caret).
    virtual std::optional<TextRange> selection(Timeout timeout) = 0;
    // The text of the code points in range (clipped to the text), as UTF-8.
    virtual std::optional<std::string> text(TextRange range, Timeout timeout) = 0;
    // The length of the element's whole text, in code points.
    virtual std::optional<int64_t> characterCount(Timeout timeout) = 0;
    // The placeholder text shown while the field is empty; nullopt when it declares none.
    virtual std::optional<std::string> placeholder(Timeout timeout) = 0;
};

// The platform's accessibility service (AT-SPI on Linux).
class Accessibility {
public:
    using Timeout = AccessibleElement::Timeout;
    virtual ~Accessibility() = default;

    // The element that has the keyboard focus in the application running as pid; null when
    // that process exposes none (or the focus lies in another process).
    virtual std::unique_ptr<AccessibleElement> focusedElement(int32_t pid, Timeout timeout) = 0;
    // A token that stays the same for the application's focused window while it exists and
    // differs between its windows (e.g. the window id in decimal); nullopt when none.
    virtual std::optional<std::string> focusedWindow(int32_t pid, Timeout timeout) = 0;
};

} // namespace tavelle
