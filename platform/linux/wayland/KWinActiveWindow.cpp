#include "platform/linux/wayland/KWinActiveWindow.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <systemd/sd-bus.h>
#include <unistd.h>

namespace tavelle {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kwinService = "org.kde.KWin";
constexpr const char* scriptingPath = "/Scripting";
constexpr const char* scriptingInterface = "org.kde.kwin.Scripting";
constexpr const char* scriptInterface = "org.kde.kwin.Script";
constexpr const char* reportPath = "/org/tavelle/KWinActiveWindow";
constexpr const char* reportInterface = "org.tavelle.KWinActiveWindow";

// Bus names and object paths only: whatever else goes into the script's text is refused.
bool isPlainName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '.' || c == ':' || c == '/' || c == '-';
    });
}

// A value in a D-Bus address: bytes other than these few are written %XX.
std::string addressValue(std::string_view value) {
    std::string escaped;
    for (const char c : value) {
        if (isPlainName(std::string_view(&c, 1)) && c != ':') {
            escaped += c;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            escaped += hex;
        }
    }
    return escaped;
}

struct Report {
    std::string kwin; // KWin's unique name: only its calls count
    std::optional<int32_t> pid;
};

int onReport(sd_bus_message* message, void* data, sd_bus_error*) {
    auto& report = *static_cast<Report*>(data);
    int32_t pid = 0;
    const char* sender = sd_bus_message_get_sender(message);
    if (sender && report.kwin == sender && sd_bus_message_read(message, "i", &pid) >= 0)
        report.pid = pid > 0 ? pid : 0;
    return sd_bus_reply_method_return(message, nullptr);
}

const sd_bus_vtable reportTable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Report", "i", "", onReport, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

uint64_t microsecondsUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    return left.count() > 0 ? uint64_t(left.count()) : 1;
}

// One conversation with KWin: the script file and the loaded script are removed on every path.
class Conversation {
public:
    Conversation(sd_bus* bus, Clock::time_point deadline) : bus_(bus), deadline_(deadline) {}
    ~Conversation() {
        if (loaded_) {
            // Given its own short while, so that a late KWin does not keep the script.
            sd_bus_call_method(bus_, kwinService, scriptingPath, scriptingInterface, "unloadScript",
                               nullptr, nullptr, "s", plugin_.c_str());
        }
        if (!file_.empty())
            ::unlink(file_.c_str());
    }

    std::optional<int32_t> ask() {
        Report report;
        if (!kwinOwner(report.kwin))
            return std::nullopt;
        const char* self = nullptr;
        if (sd_bus_get_unique_name(bus_, &self) < 0 || !self)
            return std::nullopt;
        sd_bus_slot* slot = nullptr;
        if (sd_bus_add_object_vtable(bus_, &slot, reportPath, reportInterface, reportTable,
                                     &report) < 0)
            return std::nullopt;
        const std::optional<int32_t> id =
            load(KWinActiveWindow::script(self, reportPath, reportInterface));
        if (id && run(*id)) {
            while (!report.pid && Clock::now() < deadline_) {
                const int processed = sd_bus_process(bus_, nullptr);
                if (processed < 0)
                    break;
                if (processed == 0 && sd_bus_wait(bus_, microsecondsUntil(deadline_)) < 0)
                    break;
            }
        }
        sd_bus_slot_unref(slot);
        return report.pid;
    }

private:
    bool kwinOwner(std::string& owner) {
        sd_bus_message* reply = nullptr;
        const char* name = nullptr;
        const bool found =
            callKWin("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                     "GetNameOwner", &reply, "s", kwinService) &&
            sd_bus_message_read(reply, "s", &name) >= 0 && name;
        if (found)
            owner = name;
        sd_bus_message_unref(reply);
        return found;
    }

    std::optional<int32_t> load(const std::string& text) {
        if (text.empty())
            return std::nullopt;
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const std::filesystem::path folder = runtime && *runtime
                                                 ? std::filesystem::path(runtime)
                                                 : std::filesystem::temp_directory_path();
        std::string name = (folder / "tavelle-kwin-XXXXXX.js").string();
        const int fd = ::mkstemps(name.data(), 3);
        if (fd < 0)
            return std::nullopt;
        file_ = name;
        const bool written = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
        ::close(fd);
        if (!written)
            return std::nullopt;
        static std::atomic<unsigned> serial{0};
        plugin_ =
            "tavelle-active-window-" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
        sd_bus_message* reply = nullptr;
        int32_t id = -1;
        const bool ok = callKWin(kwinService, scriptingPath, scriptingInterface, "loadScript",
                                 &reply, "ss", file_.c_str(), plugin_.c_str()) &&
                        sd_bus_message_read(reply, "i", &id) >= 0;
        sd_bus_message_unref(reply);
        if (!ok || id < 0)
            return std::nullopt;
        loaded_ = true;
        return id;
    }

    // KWin 5 places a script at /ID, KWin 6 at /Scripting/ScriptID.
    bool run(int32_t id) {
        for (const std::string& path :
             {"/" + std::to_string(id), "/Scripting/Script" + std::to_string(id)}) {
            sd_bus_message* reply = nullptr;
            const bool ran =
                callKWin(kwinService, path.c_str(), scriptInterface, "run", &reply, nullptr);
            sd_bus_message_unref(reply);
            if (ran)
                return true;
        }
        return false;
    }

    template <typename... Arguments>
    bool callKWin(const char* service, const char* path, const char* interface, const char* method,
                  sd_bus_message** reply, const char* types, Arguments... arguments) {
        sd_bus_message* call = nullptr;
        bool ok =
            sd_bus_message_new_method_call(bus_, &call, service, path, interface, method) >= 0;
        if (ok && types)
            ok = sd_bus_message_append(call, types, arguments...) >= 0;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        ok = ok && sd_bus_call(bus_, call, microsecondsUntil(deadline_), &error, reply) >= 0;
        sd_bus_error_free(&error);
        sd_bus_message_unref(call);
        return ok && Clock::now() < deadline_;
    }

    sd_bus* bus_;
    Clock::time_point deadline_;
    std::string file_;
    std::string plugin_;
    bool loaded_ = false;
};

} // namespace

int32_t KWinActiveWindow::process() {
    const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
    if (!desktop || !std::strstr(desktop, "KDE"))
        return 0;
    // A session whose bus systemd starts may name it nowhere but in the runtime folder.
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (address && *address)
        return process(address);
    return runtime && *runtime ? process("unix:path=" + addressValue(std::string(runtime) + "/bus"))
                               : 0;
}

int32_t KWinActiveWindow::process(const std::string& address) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(answerMilliseconds);
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0)
        return 0;
    int32_t pid = 0;
    if (sd_bus_set_address(bus, address.c_str()) >= 0 && sd_bus_set_bus_client(bus, 1) >= 0 &&
        sd_bus_set_method_call_timeout(bus, uint64_t(answerMilliseconds) * 1000) >= 0 &&
        sd_bus_start(bus) >= 0)
        pid = Conversation(bus, deadline).ask().value_or(0);
    sd_bus_flush_close_unref(bus);
    return pid;
}

std::string KWinActiveWindow::script(std::string_view service, std::string_view path,
                                     std::string_view interface) {
    if (!isPlainName(service) || !isPlainName(path) || !isPlainName(interface))
        return {};
    std::string text = "var window = workspace.activeWindow || workspace.activeClient;\n";
    text += "callDBus(\"" + std::string(service) + "\", \"" + std::string(path) + "\", \"" +
            std::string(interface) +
            "\", \"Report\", window && window.pid > 0 ? window.pid : 0);\n";
    return text;
}

} // namespace tavelle
