#pragma once

#include <QUrl>
#include <functional>

namespace tavelle {

// What the windows ask of the program, which owns the windows and knows the desktop.
struct UiActions {
    std::function<void()> openSettings;
    std::function<void()> showAbout;
    std::function<void()> showDebugLog;
    // The desktop's accessibility or keyboard settings; says so when the desktop has none.
    std::function<void()> openAccessibilitySettings;
    std::function<void()> openKeyboardSettings;
    // The user's consent to switching accessibility on.
    std::function<void()> requestAccess;
    std::function<void(const QUrl&)> openUrl;
    // A mail asking for another language, or the address to write to where there is no mail
    // program.
    std::function<void()> requestLanguage;
    std::function<void()> quit;
};

} // namespace tavelle
