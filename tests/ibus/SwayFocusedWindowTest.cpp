/*
 * Checks how the process id of the focused window is found in sway's window tree, first from JSON
 * text alone and then over a Unix socket. For the socket tests a one-shot server thread speaks the
 * i3 IPC framing, and the lookup is pointed at its path. A result of 0 stands for no answer,
 * whatever the reason. The last test asks from a forked child with a capped address space, so that
 * an oversized allocation shows in the child's exit status.
 */
#include "platform/linux/wayland/SwayFocusedWindow.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace tavelle;

TEST(SwayFocusedWindow, TheFocusedNodeOfTheTree) {
    struct Case {
        const char* name;
        std::string tree;
        int32_t pid;
    };
    // Values of the wrong JSON type are passed over, not converted: the node whose "focused" is
    // "yes" is skipped and the search goes on to pid 12, while the pid "11" given as a string
    // yields 0.
    const Case cases[] = {
        {"tiled", R"({"focused":false,"nodes":[{"focused":false,"nodes":[
            {"focused":false,"pid":10},{"focused":true,"pid":11,"app_id":"gedit"}]}]})",
         11},
        {"floating", R"({"nodes":[{"nodes":[],"floating_nodes":[{"focused":true,"pid":12}]}]})",
         12},
        {"a workspace has the focus", R"({"nodes":[{"focused":true,"nodes":[]}]})", 0},
        {"no focus", R"({"nodes":[{"pid":10}]})", 0},
        {"not a tree", R"(["focused"])", 0},
        {"a pid that is no number", R"({"nodes":[{"focused":true,"pid":"11"}]})", 0},
        {"focused is no boolean",
         R"({"nodes":[{"focused":"yes","pid":11},{"focused":true,"pid":12}]})", 12},
        {"broken", R"({"nodes":[{"focused":true,"pid":11)", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SwayFocusedWindow::focusedProcess(c.tree), c.pid) << c.name;
}

namespace {

// A compositor's IPC socket that answers one request with `answer` (or not at all); its
// header may claim another length or type than the answer has.
struct FakeCompositor {
    // Binds and listens before the thread starts, so a client can connect as soon as the
    // constructor returns and waits in the backlog until accept. The path holds only the process
    // id, so one process can have one compositor at a time.
    explicit FakeCompositor(std::string answer, bool answers = true,
                            std::optional<uint32_t> claimedSize = std::nullopt, uint32_t type = 4)
        : path((std::filesystem::temp_directory_path() /
                ("tavelle-sway-" + std::to_string(::getpid()) + ".sock"))
                   .string()) {
        ::unlink(path.c_str());
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address is zeroed and the last byte left out of the copy, so the path stays
        // terminated.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener, 1), 0);
        server = std::thread([this, answer = std::move(answer), answers, claimedSize, type] {
            const int client = ::accept(listener, nullptr, nullptr);
            // 6 bytes of magic, 4 of length and 4 of type make 14; MSG_WAITALL keeps a split
            // request from being taken for a short one.
            char header[14];
            ASSERT_EQ(::recv(client, header, sizeof header, MSG_WAITALL), 14);
            request.assign(header, sizeof header);
            if (answers) {
                const uint32_t size = claimedSize.value_or(uint32_t(answer.size()));
                std::string reply = "i3-ipc";
                reply.append(reinterpret_cast<const char*>(&size), 4);
                reply.append(reinterpret_cast<const char*>(&type), 4);
                reply += answer;
                ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            } else {
                // Silent until the asker gave up.
                char byte;
                ::recv(client, &byte, 1, 0);
            }
            ::close(client);
        });
    }
    // The thread uses listener and request, so it is joined before anything is closed. A test may
    // have joined it already, hence the check. The thread waits in accept until someone connects,
    // so every compositor needs one asker.
    ~FakeCompositor() {
        if (server.joinable())
            server.join();
        ::close(listener);
        ::unlink(path.c_str());
    }

    std::string path;
    int listener = -1;
    std::thread server;
    // Written by the server thread; read it only after joining that thread.
    std::string request;
};

} // namespace

TEST(SwayFocusedWindow, AsksTheCompositorsSocket) {
    {
        FakeCompositor compositor(R"({"nodes":[{"focused":true,"pid":4242}]})");
        EXPECT_EQ(SwayFocusedWindow::process(compositor.path), 4242);
        compositor.server.join(); // the request is in
        // GET_TREE with no payload.
        const uint32_t zero = 0, type = 4;
        std::string expected = "i3-ipc";
        expected.append(reinterpret_cast<const char*>(&zero), 4);
        expected.append(reinterpret_cast<const char*>(&type), 4);
        EXPECT_EQ(compositor.request, expected);
    }
    {
        // A compositor that does not answer costs a bounded wait and tells nothing.
        FakeCompositor compositor("", false);
        EXPECT_EQ(SwayFocusedWindow::process(compositor.path), 0);
    }
    EXPECT_EQ(SwayFocusedWindow::process("/nonexistent/tavelle-sway.sock"), 0);
}

TEST(SwayFocusedWindow, AHeaderThatClaimsTooMuchIsRefusedBeforeAnythingIsSetAside) {
    const std::string tree = R"({"nodes":[{"focused":true,"pid":4242}]})";
    struct Case {
        const char* name;
        std::optional<uint32_t> claimedSize;
        uint32_t type;
    };
    // The limit is met from just above: (16 << 20) + 1 is 16777217 bytes. The third case keeps the
    // true length and changes only the type, from 4 to 0.
    const Case cases[] = {
        {"4 GiB", 0xffffffffu, 4},
        {"just over 16 MiB", (16u << 20) + 1, 4},
        {"another message type", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        FakeCompositor compositor(tree, true, c.claimedSize, c.type);
        // Asked from a child whose address space could not hold the claim: setting the
        // claimed size aside first would end it.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // fork copies only the calling thread, so the parent's server thread answers the child.
        // Leaving through _exit skips the FakeCompositor destructor here, which would otherwise
        // unlink the socket and join a thread the child does not have.
        if (child == 0) {
            unsigned long pages = 0;
            if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
                (void)!std::fscanf(statm, "%lu", &pages);
                std::fclose(statm);
            }
            // The first field of statm is the current size in pages, and the cap is that plus 512
            // MiB. With 50000 pages of 4096 bytes it is 204800000 + 536870912 = 741670912 bytes,
            // well under a claim of 4294967295. A fixed cap could already be exceeded by the test
            // program itself.
            const rlim_t room = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (512u << 20);
            const rlimit limit{room, room};
            ::setrlimit(RLIMIT_AS, &limit);
            ::_exit(SwayFocusedWindow::process(compositor.path) == 0 ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child ended by a signal fails WIFEXITED; exit status 1 means that a pid was taken from
        // the refused answer.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name;
    }
}
