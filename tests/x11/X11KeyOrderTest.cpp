/*
 * Plays scripted raw key events, grab events and answers into an X11KeyOrder and compares the
 * steps it hands out, written as text, with the expected list. No X server is needed. The player
 * feeds one event, then draws steps until the order says wait; a hold step marks a key as held,
 * and a later Answer event clears that. A sync step takes the next event of the script at once, so
 * the position of an event in a case decides whether a sync or the outer loop delivers it.
 */
#include "platform/linux/x11/X11KeyOrder.h"

#include <gtest/gtest.h>
#include <string>
#include <variant>
#include <vector>

using namespace tavelle;

namespace {

// Keycodes of a us keymap: 48 is the quote key (grabbed), 38 and 56 are letters, 50 is Shift.
constexpr uint32_t quote = 48, a = 38, b = 56, shift = 50;

// The time tells two presses of one key apart: a grab event at time 7 does not answer a raw press
// at time 1, though both carry keycode 48.
struct Press {
    uint32_t keycode;
    uint32_t time;
};
struct Release {
    uint32_t keycode;
    uint32_t time;
};
// Fed to the order as a raw release with keycode 0, so it needs no keycode of its own.
struct Click {
    uint32_t time;
};
// A core key press our grab took.
struct Grab {
    uint32_t keycode;
    uint32_t time;
};
// The main thread's verdict on the held key was carried out.
struct Answer {};
// The server sent nothing more (what a sync reads when a grab did not fire).
struct Nothing {};
// A dead key was kept back (true) or its pending state ended (false).
struct DeadKey {
    // Changes only the situation passed to next(); the order itself receives no event for it.
    bool pending;
};
using Event = std::variant<Press, Release, Click, Grab, Answer, Nothing, DeadKey>;

// The steps must match in full and in order, so a step too many fails a case just as a missing one
// does.
struct Case {
    const char* name;
    std::vector<Event> events;
    std::vector<std::string> steps;
};

// Turns a step into the short text used in the tables. A hold shows keycode and time, as in "hold
// 48@2", because two presses of the same key would otherwise read alike; "unmatched" marks a grab
// event handed on without its raw press.
std::string describe(const X11KeyOrder::Step& step) {
    using Kind = X11KeyOrder::Step::Kind;
    switch (step.kind) {
    case Kind::wait:
        return "wait";
    case Kind::click:
        return "click";
    case Kind::release:
        return "release " + std::to_string(step.keycode);
    case Kind::observed:
        return "observed " + std::to_string(step.keycode);
    case Kind::ungrabbed:
        return "ungrabbed " + std::to_string(step.keycode);
    case Kind::sync:
        return "sync";
    case Kind::hold:
        return std::string(step.matched ? "hold " : "hold unmatched ") +
               std::to_string(step.grabbed.keycode) + "@" + std::to_string(step.grabbed.time);
    }
    return "?";
}

// Plays the grab thread: feeds each event, then hands on steps until the order waits. A sync
// step reads what the server sent meanwhile: the next event of the case.
std::vector<std::string> play(const std::vector<Event>& events) {
    // Shift is the only modifier here, which is why it passes as "observed 50" while a dead key is
    // pending and the letter after it does not.
    X11KeyOrder order([](uint32_t keycode) { return keycode == shift; });
    std::bitset<256> grabbed;
    // Only the quote is grabbed. A letter still has to wait for a grab event while a dead key is
    // pending, as the case ending in "hold 38@2" shows.
    grabbed.set(quote);
    order.setGrabbedKeycodes(grabbed);
    X11KeyOrder::Situation now;
    std::vector<std::string> steps;
    size_t next = 0;
    // Nothing matches no branch and so changes neither the order nor the situation. Read by a
    // sync, it leaves the order without a grab event, and the press comes out as "ungrabbed 48".
    auto feed = [&](const Event& event) {
        if (auto* e = std::get_if<Press>(&event))
            order.raw({true, e->keycode, e->time});
        else if (auto* e = std::get_if<Release>(&event))
            order.raw({false, e->keycode, e->time});
        else if (auto* e = std::get_if<Click>(&event))
            order.raw({false, 0, e->time});
        else if (auto* e = std::get_if<Grab>(&event))
            order.grabbed({e->keycode, 0, e->time});
        else if (std::holds_alternative<Answer>(event))
            now.holding = now.holdingDeadKey = false;
        else if (auto* e = std::get_if<DeadKey>(&event))
            now.deadKeyPending = e->pending;
    };
    while (next < events.size()) {
        feed(events[next++]);
        // The bound turns an order that never waits into a failed comparison instead of a test
        // that hangs.
        for (int guard = 0; guard < 100; ++guard) {
            const X11KeyOrder::Step step = order.next(now);
            if (step.kind == X11KeyOrder::Step::Kind::wait)
                break;
            steps.push_back(describe(step));
            // From here until an Answer, later keys stay queued. With quotes at 1 and 2 and a
            // letter at 3, the first hold keeps both others back; the first Answer lets the second
            // quote sync and hold, and the second Answer releases "observed 38".
            if (step.kind == X11KeyOrder::Step::Kind::hold)
                now.holding = true;
            if (step.kind == X11KeyOrder::Step::Kind::sync && next < events.size())
                feed(events[next++]);
        }
    }
    return steps;
}

} // namespace

TEST(X11KeyOrder, HandsEventsOnInServerOrder) {
    const Case cases[] = {
        {"keys no grab takes pass at once, releases and clicks among them",
         {Press{a, 1}, Release{a, 2}, Click{3}, Press{b, 4}},
         {"observed 38", "release 38", "click", "observed 56"}},
        {"a grabbed quote waits for its grab event, read by a sync",
         {Press{a, 1}, Press{quote, 2}, Grab{quote, 2}, Press{b, 3}},
         {"observed 38", "sync", "hold 48@2", "observed 56"}},
        {"a quote behind a held quote waits, and keys after it wait behind it",
         {Press{quote, 1}, Grab{quote, 1}, Press{quote, 2}, Press{a, 3}, Answer{}, Grab{quote, 2},
          Answer{}},
         {"sync", "hold 48@1", "sync", "hold 48@2", "observed 38"}},
        {"a letter behind a held quote is handed on behind it",
         {Press{quote, 1}, Grab{quote, 1}, Press{a, 2}, Answer{}},
         {"sync", "hold 48@1", "observed 38"}},
        {"a grab that did not fire (focus moved, another client's grab) is told",
         {Press{quote, 1}, Nothing{}, Press{a, 2}},
         {"sync", "ungrabbed 48", "observed 38"}},
        {"the grab event of another press of the same key is not taken for it",
         {Press{quote, 1}, Grab{quote, 7}, Nothing{}},
         {"sync", "ungrabbed 48", "hold unmatched 48@7"}},
        {"after a dead key, Shift passes and the next key is taken by the keyboard grab",
         {DeadKey{true}, Press{shift, 1}, Press{a, 2}, Grab{a, 2}},
         {"observed 50", "sync", "hold 38@2"}},
        {"after a dead key, a grabbed key older than the next raw press comes first",
         {DeadKey{true}, Grab{a, 1}, Press{b, 2}},
         {"hold unmatched 38@1"}},
        {"once the dead key ended, letters pass again",
         {DeadKey{true}, DeadKey{false}, Press{a, 1}},
         {"observed 38"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // play() builds a new order and situation for each case, so no held key or pending dead
        // key carries over to the next row.
        EXPECT_EQ(play(c.events), c.steps);
    }
}
