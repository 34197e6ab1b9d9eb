// kwin_fake_key: a keyboard on KWin's seat through its fake-input protocol,
// for as long as it runs (KWin 5.27 has no virtual-keyboard protocol). Each
// line on standard input names keys by their Linux key codes (56 28 is Left
// Alt and Enter): they are pressed in order and released in reverse, each
// taken by KWin before the next is sent, and "pressed" is printed; "ready"
// is printed once KWin has the device. KWin types them with its own keymap,
// so the focused client's keymap stays as it is. Status 1 with the reason on
// standard error when KWin does not offer the protocol (it offers it only
// where KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 or to clients its desktop files
// name).
#include "fake-input-client-protocol.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-client.h>

enum { KEYBOARD_VERSION = 4 };  // the first version with keyboard_key
enum { MAX_KEYS = 8 };

static struct org_kde_kwin_fake_input *fake_input;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= KEYBOARD_VERSION)
        fake_input = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, KEYBOARD_VERSION);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

static int fail(const char *why)
{
    fprintf(stderr, "kwin_fake_key: %s\n", why);
    return 1;
}

// The key codes of a line; their count, or -1 when a word is no key code or
// there are too many.
static int parse_keys(char *line, uint32_t *codes)
{
    int count = 0;
    for (char *word = strtok(line, " \t\n"); word; word = strtok(NULL, " \t\n")) {
        char *end;
        long code = strtol(word, &end, 10);
        if (*end || code <= 0 || code > 767 || count == MAX_KEYS)
            return -1;
        codes[count++] = (uint32_t)code;
    }
    return count;
}

static int send_key(struct wl_display *display, uint32_t code, uint32_t state)
{
    org_kde_kwin_fake_input_keyboard_key(fake_input, code, state);
    return wl_display_roundtrip(display) >= 0;
}

int main(void)
{
    struct wl_display *display = wl_display_connect(NULL);
    if (!display)
        return fail("cannot connect to the Wayland display");
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!fake_input)
        return fail("KWin offers no org_kde_kwin_fake_input (version 4) to this client");
    org_kde_kwin_fake_input_authenticate(fake_input, "Kivurel's desktop check", "types the demo's keys");
    if (wl_display_roundtrip(display) < 0)
        return fail("KWin refused the fake input device");
    printf("ready\n");
    fflush(stdout);
    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        uint32_t codes[MAX_KEYS];
        int count = parse_keys(line, codes);
        if (count < 0)
            return fail("a line is not one to eight Linux key codes");
        int taken = 1;
        for (int i = 0; i < count && taken; i++)
            taken = send_key(display, codes[i], WL_KEYBOARD_KEY_STATE_PRESSED);
        for (int i = count - 1; i >= 0 && taken; i--)
            taken = send_key(display, codes[i], WL_KEYBOARD_KEY_STATE_RELEASED);
        if (!taken)
            return fail("KWin refused the keys");
        printf("pressed\n");
        fflush(stdout);
    }
    wl_display_disconnect(display);
    return 0;
}
