#include "platform/linux/session/X11TypingBackend.h"

#include "app/state/Log.h"
#include "platform/linux/XkbKeymaps.h"
#include "platform/linux/atspi/AtspiAccessibility.h"
#include "platform/linux/ibus/YieldingKeySource.h"
#include "platform/linux/session/DesktopAppDirectory.h"
#include "platform/linux/session/DesktopEntriesWatch.h"
#include "platform/linux/session/OtherProcessesAccessibility.h"
#include "platform/linux/session/X11ActiveAppObserver.h"
#include "platform/linux/x11/X11KeyInjector.h"
#include "platform/linux/x11/X11KeySource.h"
#include "platform/linux/x11/X11KeyboardLayout.h"
#include "platform/linux/x11/X11WindowProcess.h"
#include "recognizer/NgramRecognizer.h"

#include <X11/Xlib.h>
#include <glib-unix.h>
#include <unistd.h>

namespace tavelle {

X11TypingBackend::X11TypingBackend()
    : layout_(std::make_unique<X11KeyboardLayout>()),
      injector_(std::make_unique<X11KeyInjector>()) {}

X11TypingBackend::~X11TypingBackend() {
    close();
}

// Xlib requires this before any other Xlib call of the process when several threads use it.
void X11TypingBackend::prepareThreads() {
    XInitThreads();
}

std::unique_ptr<ActiveAppObserver> X11TypingBackend::makeActiveAppObserver() {
    return std::make_unique<X11ActiveAppObserver>(linux_.apps());
}

std::unique_ptr<AppDirectory> X11TypingBackend::makeAppDirectory() {
    return std::make_unique<DesktopAppDirectory>(linux_.apps());
}

TypingPlatform* X11TypingBackend::typing() {
    if (platform_ && lost_) {
        // The display went away (Xwayland is stopped and started on demand, and restarts):
        // what was made on the old platform is gone (onDisplayLost), and a new one is opened
        // once the display is back.
        close();
        lost_ = false;
    }
    if (platform_) {
        // The decider and the tap were made on these objects and keep them; what went away in
        // the meantime is connected again in place.
        if (!accessibility_->isAvailable()) {
            accessibility_->close();
            if (!accessibility_->open())
                return nullptr;
        }
        return &*platform_;
    }
    if (!open()) {
        close();
        return nullptr;
    }
    return &*platform_;
}

bool X11TypingBackend::open() {
    core_ = XOpenDisplay(nullptr);
    if (!core_) {
        qCWarning(appLog, "Cannot open the X display");
        return false;
    }
    XSetIOErrorExitHandler(
        core_, [](Display*, void* self) { static_cast<X11TypingBackend*>(self)->lost_ = true; },
        this);
    if (!layout_->open(core_)) {
        qCWarning(appLog, "The X server has no usable keyboard extension");
        return false;
    }
    if (!injector_->open(core_)) {
        qCWarning(appLog, "The X server lacks XInput 2 or XTest, or has no spare keycodes");
        return false;
    }
    processes_ = std::make_unique<X11WindowProcess>(core_);
    compose_ = XkbKeymaps::composeTable(XkbKeymaps::composeLocale());
    source_ = std::make_unique<X11KeySource>(core_, *layout_, *injector_, *processes_, compose_);
    accessibility_ = std::make_unique<AtspiAccessibility>([this](int32_t pid) {
        std::optional<std::string> token;
        if (source_ && source_->focusPid() == pid && source_->focusWindow() != None)
            token = std::to_string(source_->focusWindow());
        return token;
    });
    // A focus move inside the application in front ends the typing run, as a click does.
    accessibility_->onFocusMoved = [this](int32_t pid, bool isPassword) {
        if (source_ && source_->focusPid() == pid)
            source_->focusMoved(isPassword);
    };
    // Told by the bus, not asked on a timer: a blocking question on this thread would hold
    // the keys up.
    accessibility_->onStatusChanged = [this] { checkAccessibility(); };
    if (!accessibility_->open()) {
        qCWarning(appLog, "The accessibility bus is not available");
        return false;
    }
    // Straight from the GLib main loop that Qt's event loop runs on: a held key waits for
    // this dispatch, so it must not queue behind Qt's own event delivery.
    keysWatch_ = g_unix_fd_add(
        source_->wakeFd(), G_IO_IN,
        [](int, GIOCondition, gpointer self) {
            static_cast<X11TypingBackend*>(self)->dispatchKeys();
            return gboolean(G_SOURCE_CONTINUE);
        },
        this);
    coreWatch_ = g_unix_fd_add(
        ConnectionNumber(core_), G_IO_IN,
        [](int, GIOCondition, gpointer self) {
            auto* backend = static_cast<X11TypingBackend*>(self);
            backend->readCoreConnection();
            return gboolean(backend->lost_ ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE);
        },
        this);

    // Off the key path: a lookup made while a key waits never reads the entries; they are read
    // again on a thread of their own when their folders change.
    entryFolders_ = std::make_unique<DesktopEntriesWatch>(linux_.apps());

    keys_ = std::make_unique<YieldingKeySource>(
        *source_, [this] { return keysHandledElsewhere && keysHandledElsewhere(); });
    othersAccessibility_ =
        std::make_unique<OtherProcessesAccessibility>(*accessibility_, int32_t(::getpid()));
    source_->readFieldsThrough(othersAccessibility_.get());
    platform_.emplace(TypingPlatform{
        linux_.deciderPlatform(*othersAccessibility_, *layout_),
        *keys_,
        *injector_,
        [this] { return DeadKeys([this] { return layout_->keymap(); }, compose_); },
        makeLanguageDetector,
        &linux_.log(),
    });
    return true;
}

void X11TypingBackend::dispatchKeys() {
    if (source_)
        source_->dispatch();
}

// The program's own connection only hears mapping notices; they are read and dropped. Reading
// is also how a display that went away shows.
void X11TypingBackend::readCoreConnection() {
    while (!lost_ && XPending(core_) > 0) {
        XEvent event;
        XNextEvent(core_, &event);
    }
    if (!lost_)
        return;
    coreWatch_ = 0;
    qCWarning(appLog, "The X display went away");
    if (onDisplayLost)
        onDisplayLost();
    else if (source_ && source_->isRunning())
        source_->stop();
}

void X11TypingBackend::checkAccessibility() {
    if (!source_ || !source_->isRunning() || accessibility_->isAvailable())
        return;
    qCWarning(appLog, "Accessibility was switched off or its bus went away");
    if (onAccessibilityLost)
        onAccessibilityLost();
    else
        source_->stop();
}

void X11TypingBackend::close() {
    if (keysWatch_)
        g_source_remove(keysWatch_);
    keysWatch_ = 0;
    if (coreWatch_)
        g_source_remove(coreWatch_);
    coreWatch_ = 0;
    entryFolders_.reset();
    platform_.reset();
    if (source_)
        source_->stop();
    keys_.reset();
    source_.reset();
    injector_->close();
    othersAccessibility_.reset();
    accessibility_.reset();
    layout_->close();
    processes_.reset();
    if (core_ && !lost_)
        XCloseDisplay(core_);
    core_ = nullptr;
}

} // namespace tavelle
