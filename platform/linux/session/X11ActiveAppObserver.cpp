#include "platform/linux/session/X11ActiveAppObserver.h"

#include "app/state/AppIdentity.h"
#include "app/state/Log.h"

#include <unistd.h>

namespace tavelle {

X11ActiveAppObserver::X11ActiveAppObserver(AppLookup& apps, QObject* parent)
    : QObject(parent), apps_(apps), connectsOnStart_(true) {}

X11ActiveAppObserver::X11ActiveAppObserver(AppLookup& apps, std::unique_ptr<X11Windows> windows,
                                           QObject* parent)
    : QObject(parent), apps_(apps), windows_(std::move(windows)) {}

X11ActiveAppObserver::~X11ActiveAppObserver() = default;

AppInfo X11ActiveAppObserver::appInfoFor(int32_t pid, AppLookup& apps) {
    if (pid == int32_t(::getpid()))
        return AppInfo{std::string(tavelleDesktopID), "Tavelle"};
    return apps.appFor(pid);
}

void X11ActiveAppObserver::start(ChangeCallback onChange) {
    onChange_ = std::move(onChange);
    if (std::exchange(connectsOnStart_, false))
        windows_ = X11Windows::connect();
    if (!windows_) {
        qCWarning(appLog, "No X11 display: the application in front is not followed");
        return;
    }
    // Without a window manager nothing announces activations, and a client listening on the
    // root window would only be mistaken for the owner of the root by the key path.
    if (!windows_->hasWindowManager()) {
        qCInfo(appLog, "No window manager announces the active window; it is not followed");
        return;
    }
    if (!notifier_) {
        windows_->watchActiveWindow();
        notifier_ =
            std::make_unique<QSocketNotifier>(windows_->fileDescriptor(), QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this,
                &X11ActiveAppObserver::activeWindowMayHaveChanged);
    }
    windows_->drainEvents();
    report(/*always=*/true);
}

void X11ActiveAppObserver::activeWindowMayHaveChanged() {
    const bool changed = windows_->drainEvents();
    if (windows_->isBroken()) {
        qCWarning(appLog, "The X11 connection broke: the application in front is not followed");
        notifier_->setEnabled(false);
        return;
    }
    if (changed)
        report(/*always=*/false);
}

void X11ActiveAppObserver::report(bool always) {
    const auto window = windows_->activeWindow();
    if (!window)
        return;
    const auto pid = windows_->pid(*window);
    if (!pid)
        return;
    if (!always && lastPid_ == pid)
        return;
    lastPid_ = pid;
    if (onChange_)
        onChange_(appInfoFor(*pid, apps_));
}

} // namespace tavelle
