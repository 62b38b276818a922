// Types into the focused window of a KWin session through KWin's fake-input protocol, the one
// way in for keys there (no virtual-keyboard protocol, no uinput). KWin allows the protocol
// only to a program whose desktop entry lists it in X-KDE-Wayland-Interfaces.
// Usage: kwin_keys DELAY_MS STEP...; a step is text (on the German layout), key:NAME
// (BackSpace, Return, Left, Right) or pause:MS.
#include "fake-input-client-protocol.h"

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

// evdev key codes
enum { KeyShift = 42, KeyBackSpace = 14, KeyReturn = 28, KeyLeft = 105, KeyRight = 106 };
// Shift must be down a while before the key: KWin hands the new modifiers to the client and to
// the input method on their own ways.
static const int shiftMilliseconds = 30;

static struct org_kde_kwin_fake_input* input;

static void announced(void* data, struct wl_registry* registry, uint32_t name,
                      const char* interface, uint32_t version) {
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void withdrawn(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registryListener = {announced, withdrawn};

static void pause(int milliseconds) {
    if (milliseconds <= 0)
        return;
    struct timespec wait = {milliseconds / 1000, (long)(milliseconds % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
}

// The key and Shift that give `c` on the German layout; 0 for a character it lacks.
static int keyOf(char c, int* shift) {
    static const char* rows[] = {"1234567890", "qwertzuiop", "asdfghjkl", "yxcvbnm"};
    static const int firstCode[] = {2, 16, 30, 44};
    static const char* shifted[] = {"!\"\x01$%&/()=", "QWERTZUIOP", "ASDFGHJKL", "YXCVBNM"};
    *shift = 0;
    for (int row = 0; row < 4; ++row) {
        const char* at = strchr(rows[row], c);
        if (c && at)
            return firstCode[row] + (int)(at - rows[row]);
        at = strchr(shifted[row], c);
        if (c && at) {
            *shift = 1;
            return firstCode[row] + (int)(at - shifted[row]);
        }
    }
    switch (c) {
    case ' ':
        return 57;
    case ',':
        return 51;
    case '.':
        return 52;
    case '-':
        return 53;
    case '#':
        return 43;
    case '\'':
        *shift = 1;
        return 43;
    case ';':
        *shift = 1;
        return 51;
    case ':':
        *shift = 1;
        return 52;
    case '?':
        *shift = 1;
        return 12;
    default:
        return 0;
    }
}

// Sends what is queued, waiting while a busy compositor has not read the socket empty.
static void flush(struct wl_display* display) {
    while (wl_display_flush(display) < 0 && errno == EAGAIN) {
        struct pollfd out = {wl_display_get_fd(display), POLLOUT, 0};
        poll(&out, 1, 1000);
    }
}

static void press(struct wl_display* display, int code, int shift, int delay) {
    if (shift) {
        org_kde_kwin_fake_input_keyboard_key(input, KeyShift, WL_KEYBOARD_KEY_STATE_PRESSED);
        flush(display);
        pause(shiftMilliseconds);
    }
    org_kde_kwin_fake_input_keyboard_key(input, (uint32_t)code, WL_KEYBOARD_KEY_STATE_PRESSED);
    org_kde_kwin_fake_input_keyboard_key(input, (uint32_t)code, WL_KEYBOARD_KEY_STATE_RELEASED);
    flush(display);
    if (shift) {
        pause(shiftMilliseconds);
        org_kde_kwin_fake_input_keyboard_key(input, KeyShift, WL_KEYBOARD_KEY_STATE_RELEASED);
        flush(display);
    }
    pause(delay);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: kwin_keys DELAY_MS STEP...\n");
        return 2;
    }
    const int delay = atoi(argv[1]);
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "kwin_keys: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, NULL);
    wl_display_roundtrip(display);
    if (!input) {
        fprintf(stderr, "kwin_keys: the compositor offers no fake input to this program\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(input, "kwin_keys", "types the tests' keys");
    wl_display_roundtrip(display);
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        const char* step = argv[i];
        if (strncmp(step, "pause:", 6) == 0) {
            pause(atoi(step + 6));
        } else if (strncmp(step, "key:", 4) == 0) {
            const char* name = step + 4;
            const int code = strcmp(name, "BackSpace") == 0 ? KeyBackSpace
                             : strcmp(name, "Return") == 0  ? KeyReturn
                             : strcmp(name, "Left") == 0    ? KeyLeft
                             : strcmp(name, "Right") == 0   ? KeyRight
                                                            : 0;
            int shift = 0;
            const int letter = code ? code : (strlen(name) == 1 ? keyOf(name[0], &shift) : 0);
            if (!letter) {
                fprintf(stderr, "kwin_keys: unknown key %s\n", name);
                status = 1;
                continue;
            }
            press(display, letter, shift, delay > 30 ? delay : 30);
        } else {
            for (const char* c = step; *c; ++c) {
                int shift = 0;
                const int code = keyOf(*c, &shift);
                if (!code) {
                    fprintf(stderr, "kwin_keys: no key for %c\n", *c);
                    status = 1;
                    continue;
                }
                press(display, code, shift, delay);
            }
        }
    }
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
