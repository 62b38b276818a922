// GoogleTest before Xlib: X.h defines None, which GoogleTest uses as a name.
// clang-format off
#include <gtest/gtest.h>
#include "platform/linux/x11/X11KeyHandshake.h"
// clang-format on
#include "platform/linux/x11/X11Timing.h"

#include <X11/keysym.h>
#include <string>
#include <variant>
#include <vector>

using namespace tavelle;
using namespace std::chrono_literals;

namespace {

using Action = X11KeyCommand::Action;
constexpr uint32_t quote = 48, letter = 26;

// The grab thread holds a key: a dead key, or the key after one kept back.
struct Hold {
    uint64_t id;
    bool isDeadKey = false;
    bool completes = false;
};
// The main thread takes the held key over.
struct Claim {
    uint64_t id;
};
// The main thread sends its verdict (a dead key it keeps back goes with a stand-in).
struct Send {
    uint64_t id;
    Action action = Action::swallow;
};
// The grab thread takes the verdicts sent so far and carries them out.
struct Apply {};
// Time passes; then the grab thread looks whether a deadline passed.
struct Wait {
    std::chrono::milliseconds time;
};
// How long the grab thread may sleep now.
struct Sleep {};
// The dead key kept back ended (its own time passed, a click, the focus moved).
struct DeadKeyEnds {};
// The grab thread stops.
struct Drop {};
using Event = std::variant<Hold, Claim, Send, Apply, Wait, Sleep, DeadKeyEnds, Drop>;

struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<std::string> log;
};

// Plays both threads in the order of the events and logs what each side is told.
std::vector<std::string> play(const std::vector<Event>& events) {
    X11KeyHandshake handshake;
    auto now = X11KeyHandshake::Clock::time_point{};
    std::vector<std::string> log;
    const std::string refused = " refused";
    for (const Event& event : events) {
        if (auto* e = std::get_if<Hold>(&event)) {
            X11KeyItem item{X11KeyItem::Kind::held, e->completes ? letter : quote};
            item.id = e->id;
            item.isDeadKey = e->isDeadKey;
            item.completes = e->completes;
            handshake.hold(item, now);
            if (handshake.takeItems().size() != 1)
                log.push_back("held key not handed out");
        } else if (auto* e = std::get_if<Claim>(&event)) {
            log.push_back("claim " + std::to_string(e->id) +
                          (handshake.claim(e->id) ? "" : refused));
        } else if (auto* e = std::get_if<Send>(&event)) {
            X11KeyCommand command;
            command.id = e->id;
            command.action = e->action;
            if (e->action == Action::holdNext)
                command.deadKey = {X11KeyInjector::onScratch(XK_dead_acute)};
            log.push_back("send " + std::to_string(e->id) +
                          (handshake.send(command) ? "" : refused));
        } else if (std::holds_alternative<Apply>(event)) {
            for (const X11KeyCommand& command : handshake.takeCommands()) {
                log.push_back("apply " + std::to_string(command.id) +
                              (handshake.answer(command.id) ? "" : " late"));
                if (command.action == Action::holdNext)
                    handshake.keepDeadKey(command.deadKey);
            }
        } else if (auto* e = std::get_if<Wait>(&event)) {
            now += e->time;
            if (auto lapse = handshake.lapse(now))
                log.push_back("pass on " + std::to_string(lapse->id) +
                              (lapse->deadKey.empty() ? "" : " after the dead key"));
        } else if (std::holds_alternative<Sleep>(event)) {
            const auto left = handshake.timeLeft(now);
            log.push_back(left ? "sleep " + std::to_string(left->count()) + " ms"
                               : "sleep until told");
        } else if (std::holds_alternative<DeadKeyEnds>(event)) {
            handshake.keepDeadKey({});
        } else if (std::holds_alternative<Drop>(event)) {
            handshake.drop();
        }
    }
    return log;
}

} // namespace

TEST(X11KeyHandshake, AHeldKeyBelongsToOneThreadAndNeverStaysHeldForEver) {
    const auto watchdog = x11timing::watchdog;
    const auto answer = x11timing::claimedWatchdog;
    const Case cases[] = {
        {"an answer in time is carried out, and nothing waits afterwards",
         {Sleep{}, Hold{1}, Sleep{}, Claim{1}, Send{1}, Sleep{}, Apply{}, Wait{2 * answer},
          Sleep{}},
         {"sleep until told", "sleep 250 ms", "claim 1", "send 1", "sleep until told", "apply 1",
          "sleep until told"}},
        {"unclaimed past the watchdog: passed on, and the late claim is refused",
         {Hold{1}, Wait{watchdog - 1ms}, Wait{1ms}, Claim{1}},
         {"pass on 1", "claim 1 refused"}},
        {"claimed just in time: it waits past the watchdog for the answer",
         {Hold{1}, Wait{watchdog - 1ms}, Claim{1}, Sleep{}, Wait{watchdog}, Send{1}, Apply{}},
         {"claim 1", "sleep 751 ms", "send 1", "apply 1"}},
        {"claimed, then the main thread is stuck: the second deadline passes it on, and the "
         "answer that comes at last is refused",
         {Hold{1}, Claim{1}, Wait{answer - 1ms}, Wait{1ms}, Send{1}, Apply{}},
         {"claim 1", "pass on 1", "send 1 refused"}},
        {"an answer sent before the second deadline is carried out, however late it is taken",
         {Hold{1}, Claim{1}, Wait{answer - 1ms}, Send{1}, Sleep{}, Wait{answer}, Apply{}},
         {"claim 1", "send 1", "sleep until told", "apply 1"}},
        {"the key after a dead key, passed on by the watchdog, gets the dead key first",
         {Hold{1, true}, Claim{1}, Send{1, Action::holdNext}, Apply{}, Hold{2, false, true},
          Wait{watchdog}, Claim{2}},
         {"claim 1", "send 1", "apply 1", "pass on 2 after the dead key", "claim 2 refused"}},
        {"the key after a dead key, claimed by a stuck main thread, gets the dead key first",
         {Hold{1, true}, Claim{1}, Send{1, Action::holdNext}, Apply{}, Hold{2, false, true},
          Claim{2}, Wait{answer}, Send{2, Action::replay}},
         {"claim 1", "send 1", "apply 1", "claim 2", "pass on 2 after the dead key",
          "send 2 refused"}},
        {"a dead key that ended is not typed again ahead of a later key",
         {Hold{1, true}, Claim{1}, Send{1, Action::holdNext}, Apply{}, DeadKeyEnds{}, Hold{2},
          Wait{watchdog}},
         {"claim 1", "send 1", "apply 1", "pass on 2"}},
        {"a dead key passed on by the watchdog goes on alone",
         {Hold{1, true}, Wait{watchdog}},
         {"pass on 1"}},
        {"once the grab thread stopped, an answer is refused",
         {Hold{1}, Claim{1}, Drop{}, Send{1}, Sleep{}},
         {"claim 1", "send 1 refused", "sleep until told"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(play(c.events), c.log);
    }
}
