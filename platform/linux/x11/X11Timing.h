#pragma once

#include <chrono>

// Every timing knob of the X11 key path, in one place.
namespace tavelle::x11timing {

using namespace std::chrono_literals;

// A held quote key freezes the user's whole keyboard; past this the grab thread passes it on
// by itself, so a stalled main thread never takes the keyboard away.
inline constexpr std::chrono::milliseconds watchdog = 250ms;

// A held key the main thread claimed waits for its answer (the user's keys must not come in the
// middle of Tavelle's typing), but no longer than this after it was held: a main thread stuck
// meanwhile (a slow read, a stop in a debugger) loses the key, not the keyboard.
inline constexpr std::chrono::milliseconds claimedWatchdog = 1000ms;

// A dead key kept from the application waits this long for the key after it (held no
// keyboard meanwhile); then the application gets it and composes the next key itself.
inline constexpr std::chrono::milliseconds deadKeyHandBack = 2000ms;

// How long an answer to an observed key waits for the verdict on an earlier held key to be
// carried out by the server (it normally takes one round trip).
inline constexpr std::chrono::milliseconds verdictCarriedOut = 50ms;

// A scratch keycode is remapped for a character the keymap lacks; applications read the
// keycode's mapping when the event arrives, so a scratch keycode rests this long before it is
// remapped again.
inline constexpr std::chrono::milliseconds scratchReuse = 5ms;

// Tavelle's own events come back as raw events within a round trip; one expected longer than
// this was dropped by the server (a release of a key that was up) and is no longer waited for.
inline constexpr std::chrono::milliseconds ownEventsReturn = 500ms;

// The keys taken out from behind a held key are posted again once the server's clock (in
// milliseconds) has moved on from their own times, which it stamped before the last round trip.
inline constexpr std::chrono::microseconds serverClockMoves = 1100us;

// Pause between the events Tavelle posts. Events of one device keep their order, so none.
inline constexpr std::chrono::microseconds betweenInjectedEvents = 0us;

// Applications that carry out BackSpaces late (Writer: after characters that follow within a
// few milliseconds, one BackSpace after the other) get them before what follows: where the
// focused field can be read, the main thread first waits up to `fieldCatchesUp` for it to show
// the keys before the BackSpaces, then up to `backspacesLand` for it to show them carried out.
inline constexpr std::chrono::milliseconds fieldCatchesUp = 150ms;
inline constexpr std::chrono::milliseconds backspacesLand = 150ms;
// How long the grab thread, the keyboard frozen, waits for the main thread to tell it so.
inline constexpr std::chrono::milliseconds landingReport = backspacesLand + 50ms;
// While the grab thread waits for that, it looks this often for keys mapped meanwhile (an
// autotype tool maps a key for a few milliseconds only).
inline constexpr std::chrono::milliseconds mappingsLookedAt = 1ms;
// Where the field cannot tell: a fixed pause after the BackSpaces, for each of them.
inline constexpr std::chrono::milliseconds afterEachBackspace = 10ms;

// How often, at most, the grab thread looks at the keyboard focus while the user types or
// clicks and no event says it moved (window managers that set the focus without a FocusOut we
// can see); never while nobody does.
inline constexpr std::chrono::milliseconds focusRecheck = 500ms;

// After the X connection is lost, how often the program tries to start the key path again.
inline constexpr std::chrono::seconds accessRetry = 2s;

} // namespace tavelle::x11timing
