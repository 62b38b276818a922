#pragma once

#include "app/services/ActiveAppObserver.h"
#include "platform/linux/x11/X11Windows.h"
#include "typing/AppInfo.h"
#include "typing/AppLookup.h"

#include <QObject>
#include <QSocketNotifier>
#include <memory>
#include <optional>

namespace tavelle {

// The application in front of the X11 session: _NET_ACTIVE_WINDOW on the root window, its
// window's process, that process's application.
class X11ActiveAppObserver final : public QObject, public ActiveAppObserver {
    Q_OBJECT

public:
    // The display of $DISPLAY, connected at the first start; without one it never reports.
    explicit X11ActiveAppObserver(AppLookup& apps, QObject* parent = nullptr);
    X11ActiveAppObserver(AppLookup& apps, std::unique_ptr<X11Windows> windows,
                         QObject* parent = nullptr);
    ~X11ActiveAppObserver() override;

    void start(ChangeCallback onChange) override;

    // Tavelle's own process has Tavelle's desktop id even when it is not installed.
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
