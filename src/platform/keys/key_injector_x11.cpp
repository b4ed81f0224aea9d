#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/keys/key_injector.hpp"
#include "platform/keys/keyboard_layout_x11.hpp"
#include "platform/keys/keyboard_watch_x11.hpp"
#include "platform/keys/scratch_keycode_pool.hpp"
#include "platform/keys/x_error_trap_x11.hpp"

namespace {

constexpr std::chrono::seconds SCRATCH_LINGER{1};

// Between binding a keycode at the step and pressing it. A browser applies a keymap change some
// time after the server announced it, and until then reads the key with its old meaning or not
// at all (bench/binding_settle.py measures the smallest wait that gives every key, under load).
constexpr std::chrono::milliseconds BINDING_SETTLE{10};

// Empty keycodes of the usual layouts that toolkits still name as keys of their own (SDL: the
// Ro, Yen and F19 keys), so that a game reading key events, not text, sees a step on them.
constexpr std::array<unsigned, 3> KEYCODES_TOOLKITS_NAME = {97, 132, 197};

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

// An empty keycode that SDL reports as its mode-switch key, a modifier: a game would see a
// modifier go down, not the character.
constexpr std::array<unsigned, 1> KEYCODES_TOOLKITS_TAKE_FOR_MODIFIERS = {93};

// The empty keycodes in the order they are lent: those toolkits name first.
std::vector<unsigned> scratch_keycodes(XkbDescPtr layout) {
    std::vector<unsigned> keycodes = unused_keycodes(layout);
    std::erase_if(keycodes, [](unsigned keycode) {
        return std::find(KEYCODES_TOOLKITS_TAKE_FOR_MODIFIERS.begin(),
                         KEYCODES_TOOLKITS_TAKE_FOR_MODIFIERS.end(),
                         keycode) != KEYCODES_TOOLKITS_TAKE_FOR_MODIFIERS.end();
    });
    std::stable_partition(keycodes.begin(), keycodes.end(), [](unsigned keycode) {
        return std::find(KEYCODES_TOOLKITS_NAME.begin(), KEYCODES_TOOLKITS_NAME.end(), keycode) !=
               KEYCODES_TOOLKITS_NAME.end();
    });
    return keycodes;
}

// A character is typed as a person would type it:
// 1. on its key in the active group, on whatever level Shift and the level-three shift reach;
// 2. else on its key in another group of the layout, that group locked around the press and
//    around the release, as a person switches layouts for one key: the keymap stays as it is,
//    and toolkits that read keys (games) see the key's own scancode;
// 3. else, for characters no group has, on an empty keycode bound to it. Binding changes the
//    keymap, which programs apply late or half (a browser reads the key's old meaning for a
//    moment, Qt 5 falls back to the first group), so the characters the floor carries are bound
//    ahead, well before anyone steps, and only the rest at the step.
class X11KeyInjector final : public KeyInjector {
  public:
    explicit X11KeyInjector(std::function<void()> on_layout_change)
        : display_(open_display()), pool_({}, SCRATCH_LINGER) {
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
        if (!refresh_layout()) {
            fail_creation("the keyboard layout cannot be read from the X server");
        }
        if (on_layout_change) {
            try {
                watch_ = std::make_unique<KeyboardWatch>(nullptr, std::move(on_layout_change));
            } catch (const std::runtime_error& error) {
                fail_creation(error.what());
            }
        }
    }

    X11KeyInjector(const X11KeyInjector&) = delete;
    X11KeyInjector& operator=(const X11KeyInjector&) = delete;

    ~X11KeyInjector() override {
        watch_.reset();
        XErrorTrap trap(display());
        release_all();
        // Receivers still need the scratch keysyms for the releases just sent.
        std::this_thread::sleep_for(pool_.time_until_settled());
        // A new layout or another client may have taken a key since it was bound.
        bool reset = false;
        for (const auto& binding : pool_.bindings()) {
            const auto keycode = static_cast<KeyCode>(binding.keycode);
            if (!first_levels_have(server_keysyms(display(), layout_.get(), keycode),
                                   binding.keysym)) {
                continue;
            }
            KeySym none = NoSymbol;
            XChangeKeyboardMapping(display(), keycode, 1, &none, 1);
            reset = true;
        }
        if (reset) nudge_group_readers();
        XSync(display(), False);
    }

    bool press(char32_t character) override {
        XErrorTrap trap(display());
        if (auto held = held_.find(character); held != held_.end()) {
            // The key repeat presses a held key again. Where the server repeats the key, it goes
            // on doing so, or stops once another key went down after it, as a person's key
            // does. It is not pressed again: the server takes a press of a key that is down as
            // that key's repeat, which would take the repeat from the key pressed last. The
            // repeat made here follows the same rule: only the key pressed last repeats.
            take_layout_changes();
            if (!repeat_off_.contains(held->second.key.keycode)) return true;
            if (last_pressed_ != character) return true;
            fake_in_group(held->second.key, false);
            press_key(held->second.key, character);
            return true;
        }
        const auto keysym = keysym_for(character);
        if (!keysym) return false;
        take_layout_changes();
        if (stale_ && !refresh_layout()) return false;

        bool scratch = false;
        auto key = find_in_groups(*keysym);
        // The server drops a press of a key that is down: a second character of a held key
        // (1 and ! under us) gets a keycode of its own.
        if (key && key_is_held(key->keycode)) key.reset();
        if (!key) {
            key = bind_at_step(*keysym);
            if (!key) return false;
            scratch = true;
        }
        // The server repeats a held key in the group active then, which would type the other
        // group's character: such a key is repeated here, in its own group.
        if (key->group != group_) stop_server_repeat(key->keycode);
        // The server repeats only a key it may repeat, and would go on repeating the key pressed
        // before, with the modifiers this press lets go of.
        if (repeat_off_.contains(key->keycode)) stop_running_repeat();
        press_key(*key, character);
        held_[character] = Held{*key, scratch};
        return true;
    }

    bool release(char32_t character) override {
        const auto held = held_.find(character);
        if (held == held_.end()) return true;
        XErrorTrap trap(display());
        take_layout_changes();
        const Held released = held->second;
        held_.erase(held);
        // As a person who lets go of Shift first: a modifier pressed and released with no key
        // in between would be a modifier tap of its own, which input methods act on.
        if (last_pressed_ == character) release_modifiers();
        fake_in_group(released.key, false);
        XSync(display(), False);
        restore_server_repeat(released.key.keycode);
        if (released.scratch) give_back(released.key.keycode);
        return true;
    }

    void release_all() override {
        // Called in every frame while keyboard simulation is off: no request when nothing is down.
        if (held_.empty() && modifiers_down_.empty()) return;
        while (!held_.empty()) release(held_.begin()->first);
        XErrorTrap trap(display());
        release_modifiers();
        XSync(display(), False);
    }

    void keep_ready(const std::vector<char32_t>& characters) override {
        XErrorTrap trap(display());
        if (watch_ && watch_->changes() != watched_changes_) {
            // The watch saw a change this connection may not have received yet.
            watched_changes_ = watch_->changes();
            XSync(display(), False);
        }
        take_layout_changes();
        if (stale_ && !refresh_layout()) return;
        if (characters == ready_for_ && group_ == ready_group_ &&
            generation_ == ready_generation_) {
            return;
        }
        ready_for_ = characters;
        ready_group_ = group_;
        std::vector<std::uint32_t> wanted;
        for (char32_t character : characters) {
            const auto keysym = keysym_for(character);
            if (!keysym || find_in_groups(*keysym)) continue;
            if (std::find(wanted.begin(), wanted.end(), *keysym) == wanted.end()) {
                wanted.push_back(static_cast<std::uint32_t>(*keysym));
            }
        }
        bool bound = false;
        for (bool retry = true; retry;) {
            retry = false;
            for (const auto& lease : pool_.keep(wanted, held_layout_keycodes())) {
                if (!still_ours(lease.keycode, lease.previous)) {
                    pool_.forget(lease.keycode);
                    retry = true;
                    continue;
                }
                bind(lease.keycode, lease.keysym);
                bound = true;
            }
        }
        if (bound) after_binding();
        // Short of keycodes (all down at steps): tried again at the next call.
        ready_generation_ = pool_.keeps_all(wanted) ? generation_ : generation_ - 1;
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

    // The character's key in the active group, else in another group; never a scratch keycode.
    std::optional<LayoutKey> find_in_groups(KeySym keysym) const {
        const auto excluded = pool_.keycodes();
        if (auto key = find_in_layout(layout_.get(), keysym, group_,
                                      modifier_keys(group_).available(), excluded)) {
            return key;
        }
        for (int group = 0; group < group_count_; ++group) {
            if (group == group_) continue;
            if (auto key = find_in_layout(layout_.get(), keysym, group,
                                          modifier_keys(group).available(), excluded)) {
                return key;
            }
        }
        return std::nullopt;
    }

    const ModifierKeys& modifier_keys(int group) const {
        static const ModifierKeys none;
        return group >= 0 && group < static_cast<int>(modifier_keys_.size())
                   ? modifier_keys_[static_cast<std::size_t>(group)]
                   : none;
    }

    void fake(KeyCode keycode, bool down) {
        // A new keyboard with fewer keys may have come since the key was found.
        if (!keycode_in_range(layout_.get(), keycode)) return;
        XTestFakeKeyEvent(display(), keycode, down ? True : False, CurrentTime);
    }

    // The key goes down with the modifiers its level needs, and they stay down while it is
    // held: the server repeats the key with the modifiers down at each repeat, and would type
    // the key's plain character. Modifiers another held key needed go up first; that key no
    // longer repeats anyway, since the server repeats only the key pressed last.
    void press_key(const LayoutKey& key, char32_t character) {
        const ModifierKeys& keys = modifier_keys(key.group);
        std::vector<KeyCode> wanted;
        if ((key.modifiers & ShiftMask) != 0) wanted.push_back(keys.shift);
        if ((key.modifiers & keys.level_three_mask) != 0) wanted.push_back(keys.level_three);
        in_group(key.group, [&] {
            for (KeyCode modifier : modifiers_down_) {
                if (std::find(wanted.begin(), wanted.end(), modifier) == wanted.end()) {
                    fake(modifier, false);
                }
            }
            for (KeyCode modifier : wanted) {
                if (std::find(modifiers_down_.begin(), modifiers_down_.end(), modifier) ==
                    modifiers_down_.end()) {
                    fake(modifier, true);
                }
            }
            modifiers_down_ = wanted;
            last_pressed_ = character;
            fake(key.keycode, true);
        });
        // Waits until the server has taken the key, so that the frame drawn next (a large
        // image on another connection) cannot get ahead of it.
        XSync(display(), False);
    }

    void release_modifiers() {
        for (KeyCode modifier : modifiers_down_) fake(modifier, false);
        modifiers_down_.clear();
        last_pressed_.reset();
    }

    void fake_in_group(const LayoutKey& key, bool down) {
        in_group(key.group, [&] { fake(key.keycode, down); });
    }

    // Runs `send` with the key's group locked where it is not the active one, and locks the
    // desktop's group again right after.
    template <typename Send>
    void in_group(int group, const Send& send) {
        bool other_group = group != group_;
        int restored = locked_group_;
        int lock = group;
        if (other_group) {
            // What the desktop has locked right now, not at the last event read: the user's own
            // switch a moment ago is what must come back.
            XkbStateRec state{};
            if (XkbGetState(display(), XkbUseCoreKbd, &state) == Success) {
                restored = state.locked_group;
                other_group = group != state.group;
                // A group the user holds or latched adds to the locked one.
                const int offset = state.group - state.locked_group;
                lock = ((group - offset) % group_count_ + group_count_) % group_count_;
            }
        }
        if (other_group) XkbLockGroup(display(), XkbUseCoreKbd, static_cast<unsigned>(lock));
        send();
        if (other_group) XkbLockGroup(display(), XkbUseCoreKbd, static_cast<unsigned>(restored));
    }

    bool key_is_held(KeyCode keycode) const {
        return std::any_of(held_.begin(), held_.end(),
                           [&](const auto& held) { return held.second.key.keycode == keycode; });
    }

    // Notes layout and group changes since the last look, without waiting: those that have come
    // from the server, or with QueuedAlready only those Xlib has read so far.
    void take_layout_changes(int mode = QueuedAfterFlush) {
        const int group_before = group_;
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
                locked_group_ = xkb.state.locked_group;
            } else if (xkb.any.xkb_type == XkbMapNotify ||
                       xkb.any.xkb_type == XkbNewKeyboardNotify) {
                stale_ = true;
            }
        }
        // Judged on the last state only, as the injector's own locks come back.
        if (group_ != group_before) hold_repeat_to_group();
    }

    // The user switched the layout while keys are held: the server would repeat them in the
    // new group.
    void hold_repeat_to_group() {
        for (const auto& [character, held] : held_) {
            if (!held.scratch && held.key.group != group_) stop_server_repeat(held.key.keycode);
        }
    }

    bool refresh_layout() {
        KeyboardLayout fresh = read_keyboard_layout(display());
        if (!fresh) return false;
        layout_ = std::move(fresh);
        // The changes announced before the reply, our own bindings among them, are in it.
        take_layout_changes(QueuedAlready);
        XkbStateRec state{};
        if (XkbGetState(display(), XkbUseCoreKbd, &state) == Success) {
            group_ = state.group;
            locked_group_ = state.locked_group;
        }
        // The group may have changed with no notification left to tell.
        hold_repeat_to_group();
        stale_ = false;
        ++generation_;
        group_count_ = group_count(layout_.get());
        pool_.hold_to_layout(
            scratch_keycodes(layout_.get()), [&](unsigned keycode, std::uint32_t keysym) {
                return first_group_has(layout_.get(), static_cast<KeyCode>(keycode), keysym);
            });
        modifier_keys_.clear();
        for (int group = 0; group < group_count_; ++group) {
            modifier_keys_.push_back(find_modifier_keys(layout_.get(), group, pool_.keycodes()));
        }
        unused_modifier_ = unused_modifier(layout_.get());
        return true;
    }

    // Turns the server's repeat of the key off while it is held, where the server would repeat
    // it: its repeat presses then come from here. Per keycode, as two held characters may share
    // one key.
    void stop_server_repeat(KeyCode keycode) {
        if (repeat_off_.contains(keycode)) return;
        XKeyboardState state{};
        XGetKeyboardControl(display(), &state);
        const bool repeats = state.global_auto_repeat == AutoRepeatModeOn &&
                             (state.auto_repeats[keycode / 8] & (1 << (keycode % 8))) != 0;
        if (!repeats) return;
        set_server_repeat({keycode}, false);
        repeat_off_.insert(keycode);
    }

    void restore_server_repeat(KeyCode keycode) {
        if (repeat_off_.erase(keycode) == 0) return;
        set_server_repeat({keycode}, true);
        XSync(display(), False);
    }

    // Stops the server's repeat of whichever held key it is repeating, as a person's next key
    // does: held keys are switched off, then back to the desktop's own setting.
    void stop_running_repeat() {
        std::vector<KeyCode> held;
        for (const auto& [character, key] : held_) {
            if (!repeat_off_.contains(key.key.keycode)) held.push_back(key.key.keycode);
        }
        if (held.empty()) return;
        change_server_repeat([&](unsigned char* bits) {
            std::vector<unsigned char> desktops(bits, bits + XkbPerKeyBitArraySize);
            set_bits(bits, held, false);
            return desktops;
        });
    }

    void set_server_repeat(const std::vector<KeyCode>& keycodes, bool on) {
        change_server_repeat([&](unsigned char* bits) {
            set_bits(bits, keycodes, on);
            return std::vector<unsigned char>{};
        });
    }

    void set_bits(unsigned char* bits, const std::vector<KeyCode>& keycodes, bool on) const {
        for (KeyCode keycode : keycodes) {
            if (!keycode_in_range(layout_.get(), keycode)) continue;
            const auto bit = static_cast<unsigned char>(1u << (keycode % 8));
            bits[keycode / 8] = static_cast<unsigned char>(on ? bits[keycode / 8] | bit
                                                              : bits[keycode / 8] & ~bit);
        }
    }

    // The per-key repeat through XKB: switching a key's repeat off there also stops a repeat of
    // it that is running, which the core request does not. `change` edits the bits and returns
    // those to set right after, if any.
    template <typename Change>
    void change_server_repeat(const Change& change) {
        XkbDescPtr controls = XkbAllocKeyboard();
        if (controls == nullptr) return;
        if (XkbGetControls(display(), XkbPerKeyRepeatMask, controls) == Success &&
            controls->ctrls != nullptr) {
            unsigned char* bits = controls->ctrls->per_key_repeat;
            const std::vector<unsigned char> after = change(bits);
            XkbSetControls(display(), XkbPerKeyRepeatMask, controls);
            if (!after.empty()) {
                std::copy(after.begin(), after.end(), bits);
                XkbSetControls(display(), XkbPerKeyRepeatMask, controls);
            }
        }
        XkbFreeKeyboard(controls, 0, True);
    }

    void bind(unsigned keycode, std::uint32_t keysym) {
        KeySym syms[] = {keysym};
        XChangeKeyboardMapping(display(), static_cast<int>(keycode), 1, syms, 1);
        bound_at_[keycode] = std::chrono::steady_clock::now();
    }

    void after_binding() {
        // The server may give a cased keysym a two-level type: the fresh layout says where it
        // landed.
        refresh_layout();
        nudge_group_readers();
        XSync(display(), False);
    }

    // Qt 5 programs read the first group after every keymap change, until the keyboard's state
    // changes: a latch and unlatch of a modifier that no key gives changes it and types nothing.
    void nudge_group_readers() {
        if (unused_modifier_ == 0) return;
        XkbLatchModifiers(display(), XkbUseCoreKbd, unused_modifier_, unused_modifier_);
        XkbLatchModifiers(display(), XkbUseCoreKbd, unused_modifier_, 0);
    }

    std::optional<LayoutKey> bind_at_step(KeySym keysym) {
        const auto wanted = static_cast<std::uint32_t>(keysym);
        auto lease = pool_.acquire(wanted, held_layout_keycodes());
        // The announcement of a change may still be on its way: the server's mapping now decides.
        while (lease && lease->needs_binding && !still_ours(lease->keycode, lease->previous)) {
            pool_.forget(lease->keycode);
            lease = pool_.acquire(wanted, held_layout_keycodes());
        }
        if (!lease) return std::nullopt;
        if (lease->needs_binding) {
            bind(lease->keycode, wanted);
            after_binding();
        }
        // Bound ahead a moment ago (a layout change just before the step) counts as at the step.
        if (const auto bound = bound_at_.find(lease->keycode); bound != bound_at_.end()) {
            std::this_thread::sleep_until(bound->second + BINDING_SETTLE);
        }
        auto key = find_on_key(layout_.get(), static_cast<KeyCode>(lease->keycode), keysym, group_,
                               modifier_keys(group_).available());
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
        if (!keycode_in_range(layout_.get(), keycode)) return false;
        const auto syms = server_keysyms(display(), layout_.get(), static_cast<KeyCode>(keycode));
        if (syms.empty()) return false;
        const bool empty =
            std::all_of(syms.begin(), syms.end(), [](KeySym sym) { return sym == NoSymbol; });
        return empty || (previous != NoSymbol && first_levels_have(syms, previous));
    }

    // Keys of the layout held down: a keymap change may have emptied their keycodes, which the
    // pool must not lend while they are down.
    std::vector<unsigned> held_layout_keycodes() const {
        std::vector<unsigned> keycodes;
        for (const auto& [character, held] : held_) {
            if (!held.scratch) keycodes.push_back(held.key.keycode);
        }
        return keycodes;
    }

    // First, so that it closes last, after everything that still talks to the server.
    DisplayConnection display_;
    int xkb_event_base_ = 0;
    // The group keys are read in now, and the group the desktop has locked (the same but for a
    // group latched or set by a modifier).
    int group_ = 0;
    int locked_group_ = 0;
    KeyboardLayout layout_;
    int group_count_ = 1;
    bool stale_ = true;
    unsigned generation_ = 0;
    std::vector<ModifierKeys> modifier_keys_;
    unsigned unused_modifier_ = 0;
    ScratchKeycodePool pool_;
    std::map<char32_t, Held> held_;
    std::set<KeyCode> repeat_off_;
    // The modifier keys held down, and the character pressed last, which they are for; none
    // once it is released.
    std::vector<KeyCode> modifiers_down_;
    std::optional<char32_t> last_pressed_;
    std::map<unsigned, std::chrono::steady_clock::time_point> bound_at_;
    unsigned watched_changes_ = 0;
    // What keep_ready last made ready, and for which group and layout.
    std::vector<char32_t> ready_for_;
    int ready_group_ = -1;
    unsigned ready_generation_ = 0;
    std::unique_ptr<KeyboardWatch> watch_;
};

}  // namespace

std::unique_ptr<KeyInjector> create_key_injector(std::function<void()> on_layout_change) {
    return std::make_unique<X11KeyInjector>(std::move(on_layout_change));
}

bool key_injector_may_be_missing() { return false; }
