#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/key_injector.hpp"
#include "platform/keyboard_layout_x11.hpp"
#include "platform/scratch_keycode_pool.hpp"

namespace {

constexpr std::chrono::seconds SCRATCH_LINGER{1};

[[noreturn]] void fail_creation(const std::string& reason) {
    throw std::runtime_error("the keyboard injector cannot be created: " + reason);
}

// Unicode keysyms exist only for printable characters; below U+0100 the keysym is the code point.
std::optional<KeySym> keysym_for(char32_t character) {
    const auto code = static_cast<std::uint32_t>(character);
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return std::nullopt;
    if (code >= 0xD800 && code <= 0xDFFF) return std::nullopt;
    if (code > 0x10FFFF) return std::nullopt;
    if (code < 0x100) return code;
    return 0x01000000 + code;
}

// The core mapping puts a key's first group first, its first two levels in the first places.
bool first_levels_have(const std::vector<KeySym>& syms, KeySym keysym) {
    return (!syms.empty() && syms[0] == keysym) || (syms.size() > 1 && syms[1] == keysym);
}

class X11KeyInjector final : public KeyInjector {
  public:
    X11KeyInjector() : display_(open_display()), pool_({}, SCRATCH_LINGER) {
        int opcode = 0, event_base = 0, error_base = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display(), &event_base, &error_base, &major, &minor)) {
            fail_creation("the X server offers no XTEST extension");
        }
        major = XkbMajorVersion;
        minor = XkbMinorVersion;
        if (!XkbQueryExtension(display(), &opcode, &xkb_event_base_, &error_base, &major, &minor)) {
            fail_creation("the X server offers no XKEYBOARD extension");
        }
        XkbSelectEvents(display(), XkbUseCoreKbd, XkbMapNotifyMask | XkbNewKeyboardNotifyMask,
                        XkbMapNotifyMask | XkbNewKeyboardNotifyMask);
        XkbSelectEventDetails(display(), XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask,
                              XkbGroupStateMask);
        XkbStateRec state{};
        if (XkbGetState(display(), XkbUseCoreKbd, &state) == Success) group_ = state.group;
        if (!refresh_layout()) {
            fail_creation("the keyboard layout cannot be read from the X server");
        }
    }

    X11KeyInjector(const X11KeyInjector&) = delete;
    X11KeyInjector& operator=(const X11KeyInjector&) = delete;

    ~X11KeyInjector() override {
        release_all();
        // Receivers still need the scratch keysyms for the releases just sent.
        std::this_thread::sleep_for(pool_.time_until_settled());
        // A new layout or another client may have taken a key since it was bound.
        for (const auto& binding : pool_.bindings()) {
            const auto keycode = static_cast<KeyCode>(binding.keycode);
            if (!first_levels_have(server_keysyms(display(), keycode), binding.keysym)) continue;
            KeySym none = NoSymbol;
            XChangeKeyboardMapping(display(), keycode, 1, &none, 1);
        }
    }

    bool press(char32_t character) override {
        if (auto held = held_.find(character); held != held_.end()) {
            // The key repeat presses a held key again.
            send(held->second.key, true);
            return true;
        }
        const auto keysym = keysym_for(character);
        if (!keysym) return false;
        take_layout_changes();
        if (stale_ && !refresh_layout()) return false;

        bool scratch = false;
        auto key = find_in_layout(layout_.get(), *keysym, group_, pool_.keycodes());
        if (!key) {
            key = bind_scratch(*keysym);
            if (!key) return false;
            scratch = true;
        }
        if (key->shift && shift_keycode_ == 0) {
            if (scratch) give_back(key->keycode);
            return false;
        }
        send(*key, true);
        held_[character] = Held{*key, scratch};
        return true;
    }

    bool release(char32_t character) override {
        const auto held = held_.find(character);
        if (held == held_.end()) return true;
        const Held released = held->second;
        held_.erase(held);
        const bool shared = std::any_of(held_.begin(), held_.end(), [&](const auto& other) {
            return other.second.key.keycode == released.key.keycode;
        });
        // Another held character on the same key keeps it down.
        if (!shared) send(released.key, false);
        if (released.scratch) give_back(released.key.keycode);
        return true;
    }

    void release_all() override {
        while (!held_.empty()) release(held_.begin()->first);
    }

  private:
    struct Held {
        LayoutKey key;
        bool scratch;
    };

    static DisplayConnection open_display() {
        const char* name = std::getenv("DISPLAY");
        if (name == nullptr || *name == '\0') fail_creation("no X display (DISPLAY is not set)");
        DisplayConnection display(XOpenDisplay(nullptr));
        if (!display) fail_creation(std::string("cannot open the X display ") + name);
        return display;
    }

    Display* display() const { return display_.get(); }

    void fake(KeyCode keycode, bool down) {
        XTestFakeKeyEvent(display(), keycode, down ? True : False, CurrentTime);
        XFlush(display());
    }

    void send(const LayoutKey& key, bool down) {
        if (key.shift) fake(shift_keycode_, true);
        fake(key.keycode, down);
        if (key.shift) fake(shift_keycode_, false);
        // Waits until the server has taken the key, so that the frame drawn next (a large
        // image on another connection) cannot get ahead of it.
        XSync(display(), False);
    }

    // Notes layout and group changes since the last look, without waiting: those that have come
    // from the server, or with QueuedAlready only those Xlib has read so far.
    void take_layout_changes(int mode = QueuedAfterFlush) {
        while (XEventsQueued(display(), mode) > 0) {
            XEvent event;
            XNextEvent(display(), &event);
            if (event.type == MappingNotify) {
                stale_ = true;
                continue;
            }
            if (event.type != xkb_event_base_) continue;
            const auto& xkb = reinterpret_cast<const XkbEvent&>(event);
            if (xkb.any.xkb_type == XkbStateNotify) {
                group_ = xkb.state.group;
            } else if (xkb.any.xkb_type == XkbMapNotify ||
                       xkb.any.xkb_type == XkbNewKeyboardNotify) {
                stale_ = true;
            }
        }
    }

    bool refresh_layout() {
        KeyboardLayout fresh = read_keyboard_layout(display());
        if (!fresh) return false;
        layout_ = std::move(fresh);
        // The changes announced before the reply, our own bindings among them, are in it.
        take_layout_changes(QueuedAlready);
        stale_ = false;
        pool_.hold_to_layout(
            unused_keycodes(layout_.get()), [&](unsigned keycode, std::uint32_t keysym) {
                return first_group_has(layout_.get(), static_cast<KeyCode>(keycode), keysym);
            });
        shift_keycode_ = 0;
        for (KeySym shift : {KeySym{XK_Shift_L}, KeySym{XK_Shift_R}}) {
            if (auto key = find_in_layout(layout_.get(), shift, 0, pool_.keycodes());
                key && !key->shift) {
                shift_keycode_ = key->keycode;
                break;
            }
        }
        return true;
    }

    std::optional<LayoutKey> bind_scratch(KeySym keysym) {
        auto lease = pool_.acquire(static_cast<std::uint32_t>(keysym));
        // The announcement of a change may still be on its way: the server's mapping now decides.
        while (lease && lease->needs_binding && !still_ours(lease->keycode, lease->previous)) {
            pool_.forget(lease->keycode);
            lease = pool_.acquire(static_cast<std::uint32_t>(keysym));
        }
        if (!lease) return std::nullopt;
        if (lease->needs_binding) {
            KeySym syms[] = {keysym};
            XChangeKeyboardMapping(display(), static_cast<int>(lease->keycode), 1, syms, 1);
            // The server may give a cased keysym a two-level type; ask where it landed.
            if (!refresh_layout()) {
                give_back(lease->keycode);
                return std::nullopt;
            }
        }
        auto key = find_on_key(layout_.get(), static_cast<KeyCode>(lease->keycode), keysym, group_);
        if (!key) {
            give_back(lease->keycode);
            return std::nullopt;
        }
        return key;
    }

    // A keycode whose key was down through a keymap change is looked at again before its next use.
    void give_back(unsigned keycode) {
        if (pool_.release(keycode)) stale_ = true;
    }

    // Empty, or still carrying what the pool put there last.
    bool still_ours(unsigned keycode, KeySym previous) {
        const auto syms = server_keysyms(display(), static_cast<KeyCode>(keycode));
        const bool empty =
            std::all_of(syms.begin(), syms.end(), [](KeySym sym) { return sym == NoSymbol; });
        return empty || (previous != NoSymbol && first_levels_have(syms, previous));
    }

    // First, so that it closes last, after everything that still talks to the server.
    DisplayConnection display_;
    int xkb_event_base_ = 0;
    int group_ = 0;
    KeyboardLayout layout_;
    bool stale_ = true;
    KeyCode shift_keycode_ = 0;
    ScratchKeycodePool pool_;
    std::map<char32_t, Held> held_;
};

}  // namespace

std::unique_ptr<KeyInjector> create_key_injector() { return std::make_unique<X11KeyInjector>(); }

bool key_injector_may_be_missing() { return false; }
