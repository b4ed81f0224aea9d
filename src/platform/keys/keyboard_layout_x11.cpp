#include "platform/keys/keyboard_layout_x11.hpp"

#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <bit>

#include "platform/keys/x_error_trap_x11.hpp"

namespace {

// The group a key actually uses when the layout's group is beyond the key's own groups.
int effective_group(XkbDescPtr xkb, KeyCode keycode, int group) {
    const int groups = XkbKeyNumGroups(xkb, keycode);
    if (group < groups) return group;
    const unsigned info = XkbKeyGroupInfo(xkb, keycode);
    switch (XkbOutOfRangeGroupAction(info)) {
        case XkbClampIntoRange:
            return groups - 1;
        case XkbRedirectIntoRange: {
            const int redirected = XkbOutOfRangeGroupNumber(info);
            return redirected < groups ? redirected : 0;
        }
        default:
            return group % groups;
    }
}

// The modifiers that select the level in the key's type, the fewest first; none when the
// available modifiers cannot. Level 0 needs none.
std::optional<unsigned> modifiers_for_level(XkbKeyTypePtr type, int level, unsigned available) {
    if (level == 0) return 0u;
    std::optional<unsigned> fewest;
    for (int i = 0; i < type->map_count; ++i) {
        const XkbKTMapEntryRec& entry = type->map[i];
        if (!entry.active || entry.level != level || entry.mods.mask == 0) continue;
        if ((entry.mods.mask & ~available) != 0) continue;
        if (!fewest || std::popcount(entry.mods.mask) < std::popcount(*fewest)) {
            fewest = entry.mods.mask;
        }
    }
    return fewest;
}

// Layouts name most characters beyond Latin-1 by their old keysyms (Cyrillic_ef, EuroSign), not
// by the Unicode keysym of the character.
bool types_keysym(KeySym on_key, KeySym wanted) {
    if (on_key == wanted) return true;
    constexpr KeySym FIRST_UNICODE_KEYSYM = 0x01000100;
    return wanted >= FIRST_UNICODE_KEYSYM && on_key != NoSymbol &&
           xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(on_key)) == wanted - 0x01000000;
}

bool excluded(const std::vector<unsigned>& keycodes, unsigned keycode) {
    return std::find(keycodes.begin(), keycodes.end(), keycode) != keycodes.end();
}

// A key that types the keysym on its first level of the group with no modifier.
std::optional<KeyCode> plain_key_of(XkbDescPtr xkb, KeySym keysym, int group,
                                    const std::vector<unsigned>& excluded_keycodes) {
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
        if (excluded(excluded_keycodes, static_cast<unsigned>(code))) continue;
        const auto key = find_on_key(xkb, static_cast<KeyCode>(code), keysym, group, 0);
        if (key) return key->keycode;
    }
    return std::nullopt;
}

}  // namespace

unsigned ModifierKeys::available() const {
    return (shift != 0 ? ShiftMask : 0u) | (level_three != 0 ? level_three_mask : 0u);
}

KeyboardLayout read_keyboard_layout(Display* display) {
    return KeyboardLayout(
        XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask | XkbModifierMapMask, XkbUseCoreKbd));
}

int group_count(XkbDescPtr xkb) {
    int groups = 1;
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
        groups = std::max(groups, static_cast<int>(XkbKeyNumGroups(xkb, code)));
    }
    return groups;
}

bool keycode_in_range(XkbDescPtr xkb, unsigned keycode) {
    return keycode >= xkb->min_key_code && keycode <= xkb->max_key_code;
}

std::optional<LayoutKey> find_on_key(XkbDescPtr xkb, KeyCode keycode, KeySym keysym, int group,
                                     unsigned available_modifiers) {
    if (!keycode_in_range(xkb, keycode) || XkbKeyNumGroups(xkb, keycode) == 0) return std::nullopt;
    const int key_group = effective_group(xkb, keycode, group);
    XkbKeyTypePtr type = XkbKeyKeyType(xkb, keycode, key_group);
    const int width = XkbKeyGroupWidth(xkb, keycode, key_group);
    std::optional<LayoutKey> best;
    for (int level = 0; level < width && level < type->num_levels; ++level) {
        if (!types_keysym(XkbKeySymEntry(xkb, keycode, level, key_group), keysym)) continue;
        const auto modifiers = modifiers_for_level(type, level, available_modifiers);
        if (!modifiers) continue;
        if (!best || std::popcount(*modifiers) < std::popcount(best->modifiers)) {
            best = LayoutKey{keycode, *modifiers, group};
        }
    }
    return best;
}

std::optional<LayoutKey> find_in_layout(XkbDescPtr xkb, KeySym keysym, int group,
                                        unsigned available_modifiers,
                                        const std::vector<unsigned>& excluded_keycodes) {
    std::optional<LayoutKey> best;
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
        if (excluded(excluded_keycodes, static_cast<unsigned>(code))) continue;
        const auto key =
            find_on_key(xkb, static_cast<KeyCode>(code), keysym, group, available_modifiers);
        if (!key) continue;
        if (key->modifiers == 0) return key;
        if (!best || std::popcount(key->modifiers) < std::popcount(best->modifiers)) best = key;
    }
    return best;
}

ModifierKeys find_modifier_keys(XkbDescPtr xkb, int group,
                                const std::vector<unsigned>& excluded_keycodes) {
    ModifierKeys keys;
    for (KeySym shift : {KeySym{XK_Shift_L}, KeySym{XK_Shift_R}}) {
        if (auto key = plain_key_of(xkb, shift, group, excluded_keycodes)) {
            keys.shift = *key;
            break;
        }
    }
    // The level-three shift counts only where the modifier map says which modifier it gives:
    // that is what the key types' levels are selected by.
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
        const auto keycode = static_cast<KeyCode>(code);
        if (excluded(excluded_keycodes, keycode)) continue;
        const unsigned mask = xkb->map->modmap[keycode] & ~(ShiftMask | LockMask | ControlMask);
        if (mask == 0 || !find_on_key(xkb, keycode, XK_ISO_Level3_Shift, group, 0)) continue;
        keys.level_three = keycode;
        keys.level_three_mask = mask;
        break;
    }
    return keys;
}

unsigned unused_modifier(XkbDescPtr xkb) {
    unsigned taken = 0;
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
        taken |= xkb->map->modmap[code];
    }
    for (unsigned mask : {Mod3Mask, Mod4Mask, Mod5Mask, Mod2Mask, Mod1Mask}) {
        if ((taken & mask) == 0) return mask;
    }
    return 0;
}

std::vector<unsigned> unused_keycodes(XkbDescPtr xkb) {
    std::vector<unsigned> unused;
    for (int code = xkb->max_key_code; code >= xkb->min_key_code; --code) {
        const auto keycode = static_cast<KeyCode>(code);
        const int count = XkbKeyNumSyms(xkb, keycode);
        const KeySym* syms = XkbKeySymsPtr(xkb, keycode);
        // A keycode the modifier map names acts as that modifier once it carries a keysym.
        if (xkb->map->modmap[keycode] != 0) continue;
        if (std::all_of(syms, syms + count, [](KeySym sym) { return sym == NoSymbol; })) {
            unused.push_back(keycode);
        }
    }
    return unused;
}

bool first_group_has(XkbDescPtr xkb, KeyCode keycode, KeySym keysym) {
    if (!keycode_in_range(xkb, keycode) || XkbKeyNumGroups(xkb, keycode) == 0) return false;
    const int width = XkbKeyGroupWidth(xkb, keycode, 0);
    for (int level = 0; level < width; ++level) {
        if (XkbKeySymEntry(xkb, keycode, level, 0) == keysym) return true;
    }
    return false;
}

std::vector<KeySym> server_keysyms(Display* display, XkbDescPtr xkb, KeyCode keycode) {
    if (!keycode_in_range(xkb, keycode)) return {};
    XErrorTrap trap(display);
    int per_keycode = 0;
    KeySym* syms = XGetKeyboardMapping(display, keycode, 1, &per_keycode);
    if (syms == nullptr) return {};
    std::vector<KeySym> keysyms(syms, syms + per_keycode);
    XFree(syms);
    return keysyms;
}
