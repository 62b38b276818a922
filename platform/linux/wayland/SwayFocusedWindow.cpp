#include "platform/linux/wayland/SwayFocusedWindow.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavelle {

namespace {

// The IPC's frame: a magic string, then the payload's length and the message type, both in
// the machine's byte order.
constexpr std::string_view magic = "i3-ipc";
constexpr uint32_t getTree = 4;
// 6 magic bytes plus two 4-byte integers: 14 bytes.
constexpr size_t headerSize = magic.size() + 2 * sizeof(uint32_t);
// A desktop's tree is some kilobytes per window; a larger answer is no tree.
constexpr uint32_t largestAnswer = 16u << 20;

// A stream socket may take only part of the data, so the rest is sent again. MSG_NOSIGNAL turns a
// closed peer into an error instead of a SIGPIPE that would end the process.
bool sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// Succeeds only with exactly `size` bytes; a timeout or a peer that closes early gives false.
bool receiveAll(int fd, char* data, size_t size) {
    while (size > 0) {
        const ssize_t got = ::recv(fd, data, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

int32_t focusedIn(const nlohmann::json& node) {
    if (!node.is_object())
        return 0;
    const auto focused = node.find("focused");
    if (focused != node.end() && focused->is_boolean() && focused->get<bool>()) {
        const auto pid = node.find("pid");
        return pid != node.end() && pid->is_number_integer() ? pid->get<int32_t>() : 0;
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
        const auto list = node.find(children);
        if (list == node.end() || !list->is_array())
            continue;
        for (const nlohmann::json& child : *list)
            if (const int32_t pid = focusedIn(child))
                return pid;
    }
    return 0;
}

} // namespace

int32_t SwayFocusedWindow::process() {
    const char* socket = std::getenv("SWAYSOCK");
    return socket && *socket ? process(socket) : 0;
}

int32_t SwayFocusedWindow::process(const std::string& socketPath) {
    sockaddr_un address{};
    if (socketPath.size() >= sizeof address.sun_path)
        return 0;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    timeval wait{0, answerMilliseconds * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    int32_t pid = 0;
    std::array<char, headerSize> header{};
    std::memcpy(header.data(), magic.data(), magic.size());
    const uint32_t length = 0;
    std::memcpy(header.data() + magic.size(), &length, sizeof length);
    std::memcpy(header.data() + magic.size() + sizeof length, &getTree, sizeof getTree);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        sendAll(fd, header.data(), header.size()) && receiveAll(fd, header.data(), header.size()) &&
        std::string_view(header.data(), magic.size()) == magic) {
        uint32_t size = 0, type = 0;
        std::memcpy(&size, header.data() + magic.size(), sizeof size);
        std::memcpy(&type, header.data() + magic.size() + sizeof size, sizeof type);
        // The header's length is the peer's claim: checked before anything is set aside for it.
        if (type == getTree && size <= largestAnswer) {
            std::string tree(size, '\0');
            if (receiveAll(fd, tree.data(), tree.size()))
                pid = focusedProcess(tree);
        }
    }
    ::close(fd);
    return pid;
}

int32_t SwayFocusedWindow::focusedProcess(std::string_view tree) {
    const nlohmann::json root = nlohmann::json::parse(tree, nullptr, false);
    return root.is_discarded() ? 0 : focusedIn(root);
}

} // namespace tavelle
