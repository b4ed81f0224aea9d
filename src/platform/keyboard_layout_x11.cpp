#include "platform/keyboard_layout_x11.hpp"

#include <algorithm>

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

// Level 0 needs no modifier; a higher level counts only when Shift alone reaches it.
bool level_reachable(XkbKeyTypePtr type, int level, bool& shift) {
    if (level == 0) {
        shift = false;
        return true;
    }
    for (int i = 0; i < type->map_count; ++i) {
        const XkbKTMapEntryRec& entry = type->map[i];
        if (entry.active && entry.level == level && entry.mods.mask == ShiftMask) {
            shift = true;
            return true;
        }
    }
    return false;
}

}  // namespace

KeyboardLayout read_keyboard_layout(Display* display) {
    return KeyboardLayout(XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd));
}

std::optional<LayoutKey> find_on_key(XkbDescPtr xkb, KeyCode keycode, KeySym keysym, int group) {
    if (XkbKeyNumGroups(xkb, keycode) == 0) return std::nullopt;
    const int key_group = effective_group(xkb, keycode, group);
    XkbKeyTypePtr type = XkbKeyKeyType(xkb, keycode, key_group);
    const int width = XkbKeyGroupWidth(xkb, keycode, key_group);
    std::optional<LayoutKey> shifted;
    for (int level = 0; level < width && level < type->num_levels; ++level) {
        if (XkbKeySymEntry(xkb, keycode, level, key_group) != keysym) continue;
        bool shift = false;
        if (!level_reachable(type, level, shift)) continue;
        if (!shift) return LayoutKey{keycode, false};
        if (!shifted) shifted = LayoutKey{keycode, true};
    }
    return shifted;
}

std::optional<LayoutKey> find_in_layout(XkbDescPtr xkb, KeySym keysym, int group,
                                        const std::vector<unsigned>& excluded_keycodes) {
    std::optional<LayoutKey> shifted;
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
        if (std::find(excluded_keycodes.begin(), excluded_keycodes.end(), code) !=
            excluded_keycodes.end()) {
            continue;
        }
        const auto key = find_on_key(xkb, static_cast<KeyCode>(code), keysym, group);
        if (key && !key->shift) return key;
        if (key && !shifted) shifted = key;
    }
    return shifted;
}

std::vector<unsigned> unused_keycodes(XkbDescPtr xkb) {
    std::vector<unsigned> unused;
    for (int code = xkb->max_key_code; code >= xkb->min_key_code; --code) {
        const auto keycode = static_cast<KeyCode>(code);
        const int count = XkbKeyNumSyms(xkb, keycode);
        const KeySym* syms = XkbKeySymsPtr(xkb, keycode);
        if (std::all_of(syms, syms + count, [](KeySym sym) { return sym == NoSymbol; })) {
            unused.push_back(keycode);
        }
    }
    return unused;
}

bool first_group_has(XkbDescPtr xkb, KeyCode keycode, KeySym keysym) {
    if (XkbKeyNumGroups(xkb, keycode) == 0) return false;
    const int width = XkbKeyGroupWidth(xkb, keycode, 0);
    for (int level = 0; level < width; ++level) {
        if (XkbKeySymEntry(xkb, keycode, level, 0) == keysym) return true;
    }
    return false;
}

std::vector<KeySym> server_keysyms(Display* display, KeyCode keycode) {
    int per_keycode = 0;
    KeySym* syms = XGetKeyboardMapping(display, keycode, 1, &per_keycode);
    if (syms == nullptr) return {};
    std::vector<KeySym> keysyms(syms, syms + per_keycode);
    XFree(syms);
    return keysyms;
}
