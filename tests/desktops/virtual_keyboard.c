// virtual_keyboard: one keyboard on a Wayland compositor's seat, through the
// virtual-keyboard protocol, for as long as it runs. Each line on standard
// input names keys (xkb keysym names, e.g. "Alt_L Return"): they are pressed
// in order and released in reverse, and "pressed" is printed; "ready" is
// printed once the compositor has the keyboard. The keyboard lives from
// before the client it types to is focused to the end, and carries the full
// default keymap (evdev, pc105, us): a keyboard that comes for one press
// changes the seat's keymap under the focused client, which lost that
// press's first key through Xwayland, and a keymap of only the keys sent
// made SDL crash in libxkbcommon. Status 1 with the reason on standard
// error when the compositor does not take it.
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

// The two interfaces of the protocol as the compositor knows them (requests
// in protocol order; neither has events).
extern const struct wl_interface zwp_virtual_keyboard_v1_interface;
static const struct wl_interface *create_types[] = {&wl_seat_interface, &zwp_virtual_keyboard_v1_interface};
static const struct wl_interface *no_types[] = {NULL, NULL, NULL, NULL};
static const struct wl_message manager_requests[] = {{"create_virtual_keyboard", "on", create_types}};
static const struct wl_interface manager_interface = {
    "zwp_virtual_keyboard_manager_v1", 1, 1, manager_requests, 0, NULL};
static const struct wl_message keyboard_requests[] = {
    {"keymap", "uhu", no_types}, {"key", "uuu", no_types}, {"modifiers", "uuuu", no_types}, {"destroy", "", no_types}};
const struct wl_interface zwp_virtual_keyboard_v1_interface = {
    "zwp_virtual_keyboard_v1", 1, 4, keyboard_requests, 0, NULL};
enum { KEYMAP = 0, KEY = 1, MODIFIERS = 2, DESTROY = 3 };
enum { KEYMAP_FORMAT_XKB_V1 = 1, KEY_RELEASED = 0, KEY_PRESSED = 1 };
enum { EVDEV_OFFSET = 8 };  // xkb keycode = evdev keycode + 8

static struct wl_seat *seat;
static struct wl_proxy *manager;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    (void)data;
    (void)version;
    if (strcmp(interface, "wl_seat") == 0 && !seat)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, manager_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &manager_interface, 1);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {global, global_remove};

// The keycode whose first level gives SYM, or 0.
static xkb_keycode_t keycode_of(struct xkb_keymap *keymap, xkb_keysym_t sym)
{
    for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap); code <= xkb_keymap_max_keycode(keymap); code++) {
        const xkb_keysym_t *syms;
        int n = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &syms);
        if (n == 1 && syms[0] == sym)
            return code;
    }
    return 0;
}

static int fail(const char *why)
{
    fprintf(stderr, "virtual_keyboard: %s\n", why);
    return 1;
}

// The keymap as a sealed file the compositor maps.
static int keymap_file(struct xkb_keymap *keymap, uint32_t *size)
{
    char *text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    int fd = memfd_create("keymap", MFD_CLOEXEC);
    *size = (uint32_t)strlen(text) + 1;
    if (fd < 0 || write(fd, text, *size) != (ssize_t)*size)
        fd = -1;
    free(text);
    return fd;
}

static void send_key(struct wl_proxy *keyboard, struct xkb_state *state, uint32_t time, xkb_keycode_t code, int pressed)
{
    xkb_state_update_key(state, code, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
    wl_proxy_marshal(keyboard, KEY, time, code - EVDEV_OFFSET, pressed ? KEY_PRESSED : KEY_RELEASED);
    wl_proxy_marshal(keyboard, MODIFIERS, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
                     xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
                     xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
                     xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
}

// The keycodes of a line of keysym names; their count, or -1 with the
// reason on standard error.
static int parse_chord(struct xkb_keymap *keymap, char *line, xkb_keycode_t *codes, int max)
{
    int count = 0;
    for (char *name = strtok(line, " \t\n"); name; name = strtok(NULL, " \t\n")) {
        xkb_keysym_t sym = xkb_keysym_from_name(name, XKB_KEYSYM_NO_FLAGS);
        xkb_keycode_t code = sym == XKB_KEY_NoSymbol ? 0 : keycode_of(keymap, sym);
        if (!code || count == max) {
            fprintf(stderr, "virtual_keyboard: no key %s in the keymap, or too many keys\n", name);
            return -1;
        }
        codes[count++] = code;
    }
    return count;
}

// Presses the keys in order and releases them in reverse, each event taken
// by the compositor before the next is sent, as from a hand on a keyboard.
static int press_chord(struct wl_display *display, struct wl_proxy *keyboard, struct xkb_state *state,
                       const xkb_keycode_t *codes, int count)
{
    static uint32_t time = 1;  // milliseconds
    int taken = 1;
    for (int i = 0; i < count && taken; i++) {
        send_key(keyboard, state, time++, codes[i], 1);
        taken = wl_display_roundtrip(display) >= 0;
    }
    for (int i = count - 1; i >= 0 && taken; i--) {
        send_key(keyboard, state, time++, codes[i], 0);
        taken = wl_display_roundtrip(display) >= 0;
    }
    return taken;
}

int main(void)
{
    struct xkb_context *context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    struct xkb_keymap *keymap = context ? xkb_keymap_new_from_names(context, NULL, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
    if (!keymap)
        return fail("no default keymap (are the xkb data files installed?)");
    struct wl_display *display = wl_display_connect(NULL);
    if (!display)
        return fail("cannot connect to the Wayland display");
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (!seat || !manager)
        return fail("the compositor offers no seat or no virtual keyboards");
    struct wl_proxy *keyboard =
        wl_proxy_marshal_constructor(manager, 0, &zwp_virtual_keyboard_v1_interface, seat, NULL);
    uint32_t size;
    int fd = keymap_file(keymap, &size);
    if (fd < 0)
        return fail("cannot write the keymap");
    wl_proxy_marshal(keyboard, KEYMAP, KEYMAP_FORMAT_XKB_V1, fd, size);
    close(fd);
    if (wl_display_roundtrip(display) < 0)
        return fail("the compositor refused the keyboard");
    struct xkb_state *state = xkb_state_new(keymap);
    printf("ready\n");
    fflush(stdout);
    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        xkb_keycode_t codes[8];
        int count = parse_chord(keymap, line, codes, 8);
        if (count < 0)
            return 1;
        if (!press_chord(display, keyboard, state, codes, count))
            return fail("the compositor refused the keys");
        printf("pressed\n");
        fflush(stdout);
    }
    wl_proxy_marshal(keyboard, DESTROY);
    wl_proxy_destroy(keyboard);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
