// tavelle: Tavelle's key path in the user's X11 session, until the application model takes over.
// Connects to the display and the accessibility bus, types the right quotes, and exits cleanly
// on SIGTERM or SIGINT, taking back its master keyboard and keycode mappings.

#include "core/DetectionSettings.h"
#include "core/LanguageDetector.h"
#include "platform/linux/DesktopAppLookup.h"
#include "platform/linux/JournalLogSink.h"
#include "platform/linux/LayoutLanguages.h"
#include "platform/linux/PreferredLanguages.h"
#include "platform/linux/ProcfsProcessTable.h"
#include "platform/linux/XkbKeymaps.h"
#include "platform/linux/atspi/AtspiAccessibility.h"
#include "platform/linux/x11/X11KeyInjector.h"
#include "platform/linux/x11/X11KeySource.h"
#include "platform/linux/x11/X11KeyboardLayout.h"
#include "platform/linux/x11/X11Timing.h"
#include "platform/linux/x11/X11WindowProcess.h"
#include "typing/Clock.h"
#include "typing/DeadKeys.h"
#include "typing/KeyTap.h"
#include "typing/QuoteDecider.h"

#ifdef TAVELLE_HAS_RECOGNIZER
#include "recognizer/NgramRecognizer.h"
#endif

#include <X11/Xlib.h>
#include <cstdio>
#include <cstring>
#include <glib-unix.h>
#include <glib.h>
#include <memory>
#include <optional>
#include <string>

using namespace tavelle;

namespace {

// The recognizer is a build choice: without TAVELLE_HAS_RECOGNIZER the detector is given a null
// one, and callers stay the same either way.
std::shared_ptr<LanguageDetector> makeDetector() {
#ifdef TAVELLE_HAS_RECOGNIZER
    return std::make_shared<LanguageDetector>(makeNgramRecognizer());
#else
    return std::make_shared<LanguageDetector>(nullptr);
#endif
}

void say(const char* text) {
    std::fprintf(stderr, "tavelle: %s\n", text);
}

// Everything that lives while the display and the accessibility bus are there.
class Session {
public:
    explicit Session(LogSink& log) : log_(log) {}

    // Teardown follows use. The main-loop sources go first, since they hold a raw pointer to this
    // session and must not fire into it half gone. The tap goes before the source and decider it
    // was built on, and the source before the injector, layout and window lookup it was given. It
    // also serves an open() that failed midway: watch ids still 0 are skipped, and resetting an
    // empty pointer does nothing.
    ~Session() {
        if (keysWatch_)
            g_source_remove(keysWatch_);
        if (accessWatch_)
            g_source_remove(accessWatch_);
        if (coreWatch_)
            g_source_remove(coreWatch_);
        tap_.reset();
        source_.reset();
        decider_.reset();
        injector_.close();
        accessibility_.reset();
        layout_.close();
        processes_.reset();
        // Closing would send requests again, so a connection that broke with an I/O error is left
        // alone.
        if (core_ && !lost_)
            XCloseDisplay(core_);
    }

    // False when the display or the accessibility bus is missing; nothing is left behind.
    bool open(std::function<void()> stopped) {
        core_ = XOpenDisplay(nullptr);
        if (!core_) {
            say("cannot open the X display");
            return false;
        }
        // Xlib ends the process after a fatal connection error unless this handler is set. Here it
        // just raises lost_, for onCore() and the destructor to act on.
        XSetIOErrorExitHandler(
            core_, [](Display*, void* self) { static_cast<Session*>(self)->lost_ = true; }, this);
        if (!layout_.open(core_)) {
            say("the X server has no usable keyboard extension");
            return false;
        }
        if (!injector_.open(core_)) {
            say("the X server lacks XInput 2 or XTest, or has no spare keycodes");
            return false;
        }
        processes_ = std::make_unique<X11WindowProcess>(core_);
        compose_ = XkbKeymaps::composeTable(XkbKeymaps::composeLocale());
        source_ = std::make_unique<X11KeySource>(core_, layout_, injector_, *processes_, compose_);
        accessibility_ = std::make_unique<AtspiAccessibility>([this](int32_t pid) {
            std::optional<std::string> token;
            // A window is named only when the asked process has the focus: with focusPid() 812 and
            // window 0x2a00007, a question about 812 yields "44040199", and one about another pid
            // yields nothing.
            if (source_ && source_->focusPid() == pid && source_->focusWindow() != None)
                token = std::to_string(source_->focusWindow());
            return token;
        });
        if (!accessibility_->open()) {
            say("the accessibility bus is not available");
            return false;
        }
        // Optional: if the table does not load, languages_ stays empty, the layout lambda below
        // answers nullopt, and the session still opens.
        if (auto loaded = LayoutLanguages::load())
            languages_ = std::move(loaded).value();

        // The lambdas capture this session, so it must keep its address while the decider lives.
        // Program moves only the pointer to it.
        QuoteDecider::Platform platform{
            *accessibility_,
            procfs_,
            *apps_,
            Clock::system(),
            [this]() -> std::optional<QuoteLanguage> {
                auto name = layout_.activeLayout();
                if (!name || !languages_)
                    return std::nullopt;
                return languages_->quoteLanguage(*name);
            },
            [] { return PreferredLanguages::fromEnvironment(); },
            &log_,
        };
        decider_ = std::make_unique<QuoteDecider>(platform, makeDetector(), nullptr);
        tap_ = std::make_unique<KeyTap>(*decider_, *source_, injector_,
                                        DeadKeys([this] { return layout_.keymap(); }, compose_),
                                        &log_);
        tap_->onStop = std::move(stopped);
        if (!tap_->start()) {
            say("cannot watch the keyboard");
            return false;
        }
        // The watches come last: a failure further up leaves their ids at 0, and no callback can
        // meet a session still being built.
        keysWatch_ = g_unix_fd_add(source_->wakeFd(), G_IO_IN, &Session::onKeys, this);
        const auto seconds = std::chrono::seconds(x11timing::accessRetry).count();
        accessWatch_ =
            g_timeout_add_seconds(static_cast<guint>(seconds), &Session::onAccessCheck, this);
        coreWatch_ = g_unix_fd_add(ConnectionNumber(core_), G_IO_IN, &Session::onCore, this);
        return true;
    }

private:
    // Accessibility switched off or its bus gone: the tap stops and the program waits again.
    static gboolean onAccessCheck(gpointer self) {
        auto* session = static_cast<Session*>(self);
        if (session->accessibility_ && session->accessibility_->isAvailable())
            return G_SOURCE_CONTINUE;
        say("accessibility was switched off or its bus went away");
        // Returning G_SOURCE_REMOVE destroys this source, so its id is cleared first; otherwise
        // ~Session would try to remove it a second time.
        session->accessWatch_ = 0;
        if (session->tap_ && session->tap_->isRunning())
            session->tap_->stop();
        return G_SOURCE_REMOVE;
    }

    static gboolean onKeys(int, GIOCondition, gpointer self) {
        auto* session = static_cast<Session*>(self);
        if (session->source_)
            session->source_->dispatch();
        return G_SOURCE_CONTINUE;
    }

    // The program's own connection only hears mapping notices; they are read and dropped.
    static gboolean onCore(int, GIOCondition, gpointer self) {
        auto* session = static_cast<Session*>(self);
        // A closed connection stays readable, so keeping the watch would call this again and again
        // without pause.
        if (session->lost_) {
            session->coreWatch_ = 0;
            if (session->tap_ && session->tap_->isRunning())
                session->tap_->stop();
            return G_SOURCE_REMOVE;
        }
        // Xlib may read several events from the socket into its own queue at once, and queued ones
        // no longer wake the descriptor, so the loop runs until none is pending.
        while (XPending(session->core_) > 0) {
            XEvent event;
            XNextEvent(session->core_, &event);
        }
        return G_SOURCE_CONTINUE;
    }

    LogSink& log_;
    Display* core_ = nullptr;
    bool lost_ = false;
    X11KeyboardLayout layout_;
    X11KeyInjector injector_;
    std::unique_ptr<X11WindowProcess> processes_;
    std::shared_ptr<xkb_compose_table> compose_;
    std::unique_ptr<X11KeySource> source_;
    std::unique_ptr<AtspiAccessibility> accessibility_;
    ProcfsProcessTable procfs_;
    // Built from procfs_, so it has to be declared after it: members are initialised in
    // declaration order.
    std::unique_ptr<DesktopAppLookup> apps_ = std::make_unique<DesktopAppLookup>(procfs_);
    std::optional<LayoutLanguages> languages_;
    std::unique_ptr<QuoteDecider> decider_;
    std::unique_ptr<KeyTap> tap_;
    guint keysWatch_ = 0;
    guint accessWatch_ = 0;
    guint coreWatch_ = 0;
};

// Alternates between a running session and a retry timer. begin() either installs an open session
// or arms the timer; a stopped tap drops the session and arms it too, and the timer calls begin()
// again. GLib callbacks hold its address, so it must stay in place while the loop runs.
struct Program {
    GMainLoop* loop = nullptr;
    // Sessions keep a reference to the log; declared before session, it is destroyed after it.
    JournalLogSink log;
    std::unique_ptr<Session> session;
    guint retry = 0;
    bool announced = false;

    void begin() {
        auto next = std::make_unique<Session>(log);
        if (next->open([this] { stopped(); })) {
            session = std::move(next);
            say("typing quotes");
            return;
        }
        next.reset();
        // The flag is not reset, so the notice appears once per run however many attempts fail.
        if (!announced)
            say("waiting for the X display and the accessibility bus");
        announced = true;
        scheduleRetry();
    }

    // The tap stopped (the display went away): start over once access is back.
    void stopped() { g_idle_add(&Program::dropSession, this); }

    // Runs from an idle callback rather than inside the tap's onStop call, because resetting the
    // session destroys the tap making that call.
    static gboolean dropSession(gpointer self) {
        auto* program = static_cast<Program*>(self);
        program->session.reset();
        say("the key tap stopped");
        program->scheduleRetry();
        return G_SOURCE_REMOVE;
    }

    void scheduleRetry() {
        // One timer at a time: while an id is set, a further request changes nothing.
        if (retry)
            return;
        const auto seconds = std::chrono::seconds(x11timing::accessRetry).count();
        retry = g_timeout_add_seconds(static_cast<guint>(seconds), &Program::onRetry, this);
    }

    static gboolean onRetry(gpointer self) {
        auto* program = static_cast<Program*>(self);
        // Cleared before begin(): if that attempt fails, scheduleRetry() would otherwise see the
        // spent id, arm no new timer, and retrying would end.
        program->retry = 0;
        program->begin();
        return G_SOURCE_REMOVE;
    }

    // GLib calls this from the main loop, not in signal context, so it may quit the loop; cleanup
    // follows in main().
    static gboolean onSignal(gpointer self) {
        g_main_loop_quit(static_cast<Program*>(self)->loop);
        return G_SOURCE_CONTINUE;
    }
};

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("Usage: tavelle\n"
                        "Types language-aware quotes in the X11 session of $DISPLAY.\n"
                        "Stops on SIGTERM or SIGINT.\n");
            return 0;
        }
        std::fprintf(stderr, "tavelle: unknown argument %s\n", argv[i]);
        return 2;
    }
    // Has to precede the other Xlib calls, since the key source uses Xlib from a second thread.
    XInitThreads();
    Program program;
    program.loop = g_main_loop_new(nullptr, FALSE);
    g_unix_signal_add(SIGTERM, &Program::onSignal, &program);
    g_unix_signal_add(SIGINT, &Program::onSignal, &program);
    g_unix_signal_add(SIGHUP, &Program::onSignal, &program);
    program.begin();
    g_main_loop_run(program.loop);
    // The timer holds a pointer to program, which ends with this function.
    if (program.retry)
        g_source_remove(program.retry);
    // Dropped by hand so that teardown is done before "stopped" is printed.
    program.session.reset();
    g_main_loop_unref(program.loop);
    say("stopped");
    return 0;
}
