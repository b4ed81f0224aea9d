#pragma once
// The keyboard layout of an X server, read through XKB: which keycode types a keysym in a group,
// and whether Shift must be held for it. With owning handles for the connection and the layout.

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <vector>

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayConnection = std::unique_ptr<Display, DisplayCloser>;

struct KeyboardLayoutDeleter {
    void operator()(XkbDescPtr layout) const { XkbFreeKeyboard(layout, 0, True); }
};
using KeyboardLayout = std::unique_ptr<XkbDescRec, KeyboardLayoutDeleter>;

struct LayoutKey {
    KeyCode keycode;
    bool shift;
};

// The key types and keysyms of the core keyboard; empty when the server does not give them.
KeyboardLayout read_keyboard_layout(Display* display);

// The keysym on this key at a level the group reaches with no modifier or with Shift alone;
// the unshifted level wins.
std::optional<LayoutKey> find_on_key(XkbDescPtr layout, KeyCode keycode, KeySym keysym, int group);

// The key of the whole layout that types the keysym in the group, skipping the excluded
// keycodes; a key that needs no Shift wins over one that does, the lower keycode over a higher.
std::optional<LayoutKey> find_in_layout(XkbDescPtr layout, KeySym keysym, int group,
                                        const std::vector<unsigned>& excluded_keycodes);

// The keycodes that carry no keysym at all, from the highest down.
std::vector<unsigned> unused_keycodes(XkbDescPtr layout);

// Whether the keysym is on a level of the key's first group.
bool first_group_has(XkbDescPtr layout, KeyCode keycode, KeySym keysym);

// What the server maps to the keycode right now (core mapping, every level and group, NoSymbol
// where a place is empty): asked at once, not learnt from the events that announce changes.
std::vector<KeySym> server_keysyms(Display* display, KeyCode keycode);
