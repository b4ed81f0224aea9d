#pragma once
// The keyboard layout of an X server, read through XKB: which keycode types a keysym in a group,
// and which modifiers must be held for it. With owning handles for the connection and the layout.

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
    // Real modifiers (ShiftMask, the level-three modifier) to hold while the key goes down.
    unsigned modifiers;
    // The group in which the key types the keysym.
    int group;
};

// The keys that give the modifiers a person holds to reach the higher levels of a group.
struct ModifierKeys {
    KeyCode shift = 0;
    KeyCode level_three = 0;
    unsigned level_three_mask = 0;

    // The modifiers these keys can give.
    unsigned available() const;
};

// The key types, keysyms and modifier map of the core keyboard; empty when the server does not
// give them.
KeyboardLayout read_keyboard_layout(Display* display);

// How many groups the layout has (1 to 4).
int group_count(XkbDescPtr layout);

bool keycode_in_range(XkbDescPtr layout, unsigned keycode);

// The keysym on this key at a level of the group that the available modifiers reach; the level
// that needs the fewest modifiers wins. A Unicode keysym also matches the layout's own keysym of
// its character. None for a keycode outside the layout's range.
std::optional<LayoutKey> find_on_key(XkbDescPtr layout, KeyCode keycode, KeySym keysym, int group,
                                     unsigned available_modifiers);

// The key of the whole layout that types the keysym in the group, skipping the excluded
// keycodes; a key that needs fewer modifiers wins, then the lower keycode.
std::optional<LayoutKey> find_in_layout(XkbDescPtr layout, KeySym keysym, int group,
                                        unsigned available_modifiers,
                                        const std::vector<unsigned>& excluded_keycodes);

// Shift and the level-three shift of the group, on keys that need no modifier themselves;
// a zero keycode where the group has none.
ModifierKeys find_modifier_keys(XkbDescPtr layout, int group,
                                const std::vector<unsigned>& excluded_keycodes);

// A modifier among Mod1 to Mod5 that no key of the layout gives, 0 when every one is taken.
unsigned unused_modifier(XkbDescPtr layout);

// The keycodes that carry no keysym at all and give no modifier, from the highest down.
std::vector<unsigned> unused_keycodes(XkbDescPtr layout);

// Whether the keysym is on a level of the key's first group; false for a keycode outside the
// layout's range.
bool first_group_has(XkbDescPtr layout, KeyCode keycode, KeySym keysym);

// What the server maps to the keycode right now (core mapping, every level and group, NoSymbol
// where a place is empty): asked at once, not learnt from the events that announce changes.
// Empty for a keycode outside the layout's range, and when the server refuses the request (a
// new keyboard with fewer keys that arrived in between).
std::vector<KeySym> server_keysyms(Display* display, XkbDescPtr layout, KeyCode keycode);
