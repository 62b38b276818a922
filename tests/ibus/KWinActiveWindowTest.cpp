#include "platform/linux/wayland/KWinActiveWindow.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <signal.h>
#include <sstream>
#include <systemd/sd-bus.h>
#include <thread>

using namespace tavelle;

TEST(KWinActiveWindow, TheScriptNamesOnlyPlainBusNames) {
    const std::string script = KWinActiveWindow::script(":1.42", "/org/tavelle/KWinActiveWindow",
                                                        "org.tavelle.KWinActiveWindow");
    EXPECT_NE(script.find("callDBus(\":1.42\", \"/org/tavelle/KWinActiveWindow\", "
                          "\"org.tavelle.KWinActiveWindow\", \"Report\""),
              std::string::npos)
        << script;
    // A quote or a line break in the name would end the script's string literal early, so for
    // these names the result is an empty script.
    for (const char* service : {"", ":1.4\"); evil(\"", "a b", ":1.4\n"})
        EXPECT_EQ(KWinActiveWindow::script(service, "/p", "a.b"), "") << service;
}

namespace {

// A private session bus.
struct SessionBus {
    SessionBus() {
        // With --fork the started process exits once the daemon is up, so pclose returns while the
        // bus keeps running. The address is read first, then the pid.
        FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 "
                            "2>/dev/null",
                            "r");
        if (!out)
            return;
        char line[512];
        if (std::fgets(line, sizeof line, out))
            address = std::string(line).substr(0, std::strlen(line) - 1);
        if (std::fgets(line, sizeof line, out))
            pid = std::atoi(line);
        ::pclose(out);
    }
    ~SessionBus() {
        // The pid stays 0 if no daemon started, and kill(0, ...) would signal the test's own
        // process group.
        if (pid > 0)
            ::kill(pid, SIGTERM);
    }
    std::string address;
    pid_t pid = 0;
};

sd_bus* connect(const std::string& address) {
    sd_bus* bus = nullptr;
    sd_bus_new(&bus);
    sd_bus_set_address(bus, address.c_str());
    // Makes sd_bus_start say Hello to the daemon, which gives the connection its unique name.
    sd_bus_set_bus_client(bus, 1);
    if (sd_bus_start(bus) < 0) {
        sd_bus_unref(bus);
        return nullptr;
    }
    return bus;
}

// KWin's scripting as far as the asker meets it: loadScript reads the script, run calls the
// service it names back with `pid` (from `reporter`, KWin itself unless another peer is
// given), unloadScript is counted. A silent KWin never answers.
struct FakeKWin {
    enum class Kind { answers, silent, impostor };

    FakeKWin(const std::string& address, Kind kind, int32_t pid) : kind(kind), pid(pid) {
        bus = connect(address);
        // An impostor reports over a second connection and so under another unique name. Otherwise
        // this is an extra reference to the same bus, so the destructor can release both alike.
        reporter = kind == Kind::impostor ? connect(address) : sd_bus_ref(bus);
        sd_bus_add_object_vtable(bus, nullptr, "/Scripting", "org.kde.kwin.Scripting", scripting,
                                 this);
        sd_bus_add_object_vtable(bus, nullptr, "/7", "org.kde.kwin.Script", script, this);
        // The name is taken after the objects are registered and before the thread starts, so a
        // caller that finds KWin also finds its methods. From then on the loop alone uses this
        // connection.
        sd_bus_request_name(bus, "org.kde.KWin", 0);
        server = std::thread([this] {
            while (!stop) {
                // Waits only when nothing was pending, and at most 20 ms, so the loop soon notices
                // stop.
                if (sd_bus_process(bus, nullptr) == 0)
                    sd_bus_wait(bus, 20000);
            }
        });
    }
    ~FakeKWin() {
        stop = true;
        // The thread must be gone before its connections are released. Closing them frees the KWin
        // name for the next case.
        server.join();
        sd_bus_flush_close_unref(reporter);
        sd_bus_flush_close_unref(bus);
    }

    static int load(sd_bus_message* m, void* data, sd_bus_error*) {
        auto& kwin = *static_cast<FakeKWin*>(data);
        const char *file = nullptr, *plugin = nullptr;
        sd_bus_message_read(m, "ss", &file, &plugin);
        // A positive result counts as handled, so sd-bus sends no error reply and the caller is
        // left waiting.
        if (kwin.kind == Kind::silent)
            return 1; // no reply
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        kwin.scriptText = text.str();
        // The id 7 matches the script object registered at "/7".
        return sd_bus_reply_method_return(m, "i", 7);
    }
    static int unload(sd_bus_message* m, void* data, sd_bus_error*) {
        ++static_cast<FakeKWin*>(data)->unloads;
        return sd_bus_reply_method_return(m, "b", 1);
    }
    static int run(sd_bus_message* m, void* data, sd_bus_error*) {
        auto& kwin = *static_cast<FakeKWin*>(data);
        const std::string text = kwin.scriptText;
        // 10 is the length of callDBus(" including the quote, so callDBus(":1.42" yields :1.42.
        const size_t start = text.find("callDBus(\"") + 10;
        const std::string service = text.substr(start, text.find('"', start) - start);
        sd_bus_call_method_async(kwin.reporter, nullptr, service.c_str(),
                                 "/org/tavelle/KWinActiveWindow", "org.tavelle.KWinActiveWindow",
                                 "Report", nullptr, nullptr, "i", kwin.pid);
        // The server loop never processes an impostor's connection, so its message has to be
        // pushed out here. On a shared connection the report also leaves before run's reply.
        sd_bus_flush(kwin.reporter);
        return sd_bus_reply_method_return(m, nullptr);
    }
    static constexpr sd_bus_vtable scripting[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("loadScript", "ss", "i", load, 0),
        SD_BUS_METHOD("unloadScript", "s", "b", unload, 0),
        SD_BUS_VTABLE_END,
    };
    static constexpr sd_bus_vtable script[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("run", "", "", run, 0),
        SD_BUS_VTABLE_END,
    };

    Kind kind;
    int32_t pid;
    sd_bus* bus = nullptr;
    sd_bus* reporter = nullptr;
    std::thread server;
    std::atomic<bool> stop{false};
    std::string scriptText;
    // Atomic because the test reads it while the server thread is still running.
    std::atomic<int> unloads{0};
};

} // namespace

TEST(KWinActiveWindow, AsksKWinAndTrustsOnlyItsAnswer) {
    SessionBus session;
    if (session.address.empty())
        GTEST_SKIP() << "no dbus-daemon";
    EXPECT_EQ(KWinActiveWindow::process(session.address), 0) << "no KWin on the bus";
    struct Case {
        const char* name;
        FakeKWin::Kind kind;
        int32_t pid;
        int32_t expected;
        int unloads;
    };
    // The unload count separates results that are all 0: a silent KWin never loaded a script,
    // while the impostor's 4242 is dropped and the script still unloaded once.
    const Case cases[] = {
        {"KWin answers", FakeKWin::Kind::answers, 4242, 4242, 1},
        {"no active window", FakeKWin::Kind::answers, 0, 0, 1},
        {"KWin does not answer", FakeKWin::Kind::silent, 4242, 0, 0},
        {"another peer answers", FakeKWin::Kind::impostor, 4242, 0, 1},
    };
    for (const Case& c : cases) {
        FakeKWin kwin(session.address, c.kind, c.pid);
        EXPECT_EQ(KWinActiveWindow::process(session.address), c.expected) << c.name;
        EXPECT_EQ(kwin.unloads, c.unloads) << c.name;
    }
}
