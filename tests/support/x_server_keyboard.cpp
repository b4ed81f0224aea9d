/*
 * Opens a connection of its own, requires the XKB extension, and asks for XKB map and new-keyboard
 * notifications on the core keyboard, so that keymap_changes can later drain the event queue and
 * count the map notifications. The keymap is read in one request over the whole keycode range, and
 * empty_keycodes is built on that copy. Pressed keys, the per-key repeat mask and the locked group
 * are read fresh from the server on each call. The modifier-map and group writers sync before
 * returning, so the change is in effect for the next request of any client.
 */
#include "support/x_server_keyboard.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <stdexcept>

ServerKeyboard::ServerKeyboard(const std::string& display_name)
    : display_(XOpenDisplay(display_name.c_str())) {
    if (!display_) throw std::runtime_error("cannot open display " + display_name);
    int opcode = 0;
    int error_base = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    // major and minor go in as the version this client was built for; xkb_event_base_ receives the
    // single core event type that every XKB event carries, with the kind of event in its xkb_type
    // field.
    if (!XkbQueryExtension(display_, &opcode, &xkb_event_base_, &error_base, &major, &minor)) {
        XCloseDisplay(display_);
        throw std::runtime_error("the server has no XKB");
    }
    // The first mask names the events to change and the second gives their new values, so passing
    // the same mask twice turns both notifications on.
    XkbSelectEvents(display_, XkbUseCoreKbd, XkbMapNotifyMask | XkbNewKeyboardNotifyMask,
                    XkbMapNotifyMask | XkbNewKeyboardNotifyMask);
    // Without the round trip a keymap change made right after construction could happen before the
    // server has the selection, and keymap_changes would never count it.
    XSync(display_, False);
}

ServerKeyboard::~ServerKeyboard() { XCloseDisplay(display_); }

std::map<unsigned, std::vector<unsigned long>> ServerKeyboard::keymap() const {
    int min_keycode = 0;
    int max_keycode = 0;
    XDisplayKeycodes(display_, &min_keycode, &max_keycode);
    int per_keycode = 0;
    // The reply is one flat array with the same number of keysyms, per_keycode, for every keycode:
    // with min_keycode 8 and per_keycode 7, keycode 10 occupies indices 14 to 20.
    KeySym* syms = XGetKeyboardMapping(display_, static_cast<KeyCode>(min_keycode),
                                       max_keycode - min_keycode + 1, &per_keycode);
    std::map<unsigned, std::vector<unsigned long>> map;
    for (int keycode = min_keycode; keycode <= max_keycode; ++keycode) {
        std::vector<unsigned long> of_key;
        for (int i = 0; i < per_keycode; ++i) {
            of_key.push_back(syms[(keycode - min_keycode) * per_keycode + i]);
        }
        while (!of_key.empty() && of_key.back() == NoSymbol) of_key.pop_back();
        map[static_cast<unsigned>(keycode)] = std::move(of_key);
    }
    XFree(syms);
    return map;
}

std::vector<unsigned> ServerKeyboard::empty_keycodes() const {
    std::vector<unsigned> empty;
    for (const auto& [keycode, syms] : keymap()) {
        if (syms.empty()) empty.push_back(keycode);
    }
    return empty;
}

std::vector<unsigned> ServerKeyboard::keys_down() const {
    // The reply is a 256-bit vector, bit keycode % 8 of byte keycode / 8: keycode 38 is bit 6 of
    // byte 4.
    char bits[32] = {};
    XQueryKeymap(display_, bits);
    std::vector<unsigned> down;
    for (unsigned keycode = 0; keycode < 256; ++keycode) {
        if (bits[keycode / 8] & (1 << (keycode % 8))) down.push_back(keycode);
    }
    return down;
}

std::vector<unsigned> ServerKeyboard::repeating_keys() const {
    XKeyboardState state{};
    XGetKeyboardControl(display_, &state);
    std::vector<unsigned> repeating;
    // auto_repeats uses the same 256-bit layout as XQueryKeymap.
    for (unsigned keycode = 0; keycode < 256; ++keycode) {
        if (state.auto_repeats[keycode / 8] & (1 << (keycode % 8))) repeating.push_back(keycode);
    }
    return repeating;
}

void ServerKeyboard::add_to_modifier_map(unsigned keycode, int modifier_index) const {
    XModifierKeymap* map = XGetModifierMapping(display_);
    // Inserting may grow the map's keys-per-modifier and hand back a different structure, so the
    // returned pointer replaces the old one and is the one freed.
    map = XInsertModifiermapEntry(map, static_cast<KeyCode>(keycode), modifier_index);
    // The server refuses while a key of the old or the new map is down.
    while (XSetModifierMapping(display_, map) == MappingBusy) XSync(display_, False);
    XFreeModifiermap(map);
    // The round trip makes the new modifier map visible to later requests before the call returns.
    XSync(display_, False);
}

unsigned ServerKeyboard::locked_group() const {
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);
    return state.locked_group;
}

void ServerKeyboard::lock_group(unsigned group) const {
    XkbLockGroup(display_, XkbUseCoreKbd, group);
    XSync(display_, False);
}

int ServerKeyboard::keymap_changes() {
    // Syncing first puts every event the server sent before this call into the local queue, so a
    // change that has already happened is counted now rather than on a later call.
    XSync(display_, False);
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type != xkb_event_base_) continue;
        const auto& any = reinterpret_cast<const XkbEvent&>(event).any;
        // A new keyboard also comes when the first injected key switches the core keyboard to
        // the XTEST device's copy of the same keymap; only a map notification changes keys.
        if (any.xkb_type == XkbMapNotify) ++changes_;
    }
    // changes_ accumulates over calls, so the result is a running total since construction, not
    // the count since the previous call.
    return changes_;
}
