// Follows the session's focus through the accessibility reader and prints, for every focus
// move it hears of, "focus <pid> <applications remembered>"; for the case that checks that
// applications which exited are let go.
#include "platform/linux/atspi/AtspiAccessibility.h"

#include <cstdio>
#include <glib.h>

int main() {
    tavelle::AtspiAccessibility accessibility(nullptr);
    accessibility.onFocusMoved = [&](int32_t pid, bool) {
        std::printf("focus %d %zu\n", pid, accessibility.rememberedApplications());
        std::fflush(stdout);
    };
    if (!accessibility.open())
        return 2;
    std::printf("listening\n");
    std::fflush(stdout);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop);
    return 0;
}
