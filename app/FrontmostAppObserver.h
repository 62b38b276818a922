#pragma once

#include "app/X11Windows.h"
#include "typing/AppInfo.h"
#include "typing/AppLookup.h"

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <optional>

namespace tavelle {

// Watches which application comes to the front: _NET_ACTIVE_WINDOW on the root window, its
// window's process, that process's application. Reports on the main thread, once at start
// for the application in front and then once for every other application that becomes
// active; windows of the application already in front are no activation.
class FrontmostAppObserver : public QObject {
    Q_OBJECT

public:
    using ChangeCallback = std::function<void(const AppInfo&)>;

    // The display of $DISPLAY, connected at the first start; without one it never reports.
    explicit FrontmostAppObserver(AppLookup& apps, QObject* parent = nullptr);
    FrontmostAppObserver(AppLookup& apps, std::unique_ptr<X11Windows> windows,
                         QObject* parent = nullptr);
    ~FrontmostAppObserver() override;

    // Replaces an earlier observation: only the newest callback is ever called.
    void start(ChangeCallback onChange);

    // Tavelle's own process has Tavelle's bundle identifier even when it is not installed.
    static AppInfo appInfoFor(int32_t pid, AppLookup& apps);

private:
    void activeWindowMayHaveChanged();
    void report(bool always);

    AppLookup& apps_;
    std::unique_ptr<X11Windows> windows_;
    std::unique_ptr<QSocketNotifier> notifier_;
    ChangeCallback onChange_;
    std::optional<int32_t> lastPid_;
    bool connectsOnStart_ = false;
};

} // namespace tavelle
