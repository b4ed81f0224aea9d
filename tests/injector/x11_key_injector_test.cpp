#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "module/key_state_manager.hpp"
#include "platform/keys/key_injector.hpp"
#include "platform/keys/keyboard_layout_x11.hpp"
#include "support/x_key_recorder.hpp"
#include "support/x_server_keyboard.hpp"
#include "support/xvfb.hpp"

#include <X11/XKBlib.h>

using namespace std::chrono_literals;

namespace {

constexpr auto EVENT_TIMEOUT = 30s;
constexpr auto QUIET = 200ms;
constexpr unsigned SHIFT_MASK = ShiftMask;
// The level-three shift's modifier in the layouts tested here.
constexpr unsigned LEVEL_THREE_MASK = Mod5Mask;

bool is_modifier(const RecordedKey& key) {
    return key.keysym == XK_Shift_L || key.keysym == XK_Shift_R ||
           key.keysym == XK_ISO_Level3_Shift;
}

// The modifiers a character is typed with.
struct Held {
    bool shift = false;
    bool level_three = false;
    std::size_t count() const { return (shift ? 1 : 0) + (level_three ? 1 : 0); }
};

int group_of(const RecordedKey& key) { return static_cast<int>((key.state >> 13) & 3); }

unsigned long keysym_of(char32_t character) {
    return character < 0x100 ? character : 0x01000000 + character;
}

std::string describe(char32_t character) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(character));
    return text;
}

// A server with autorepeat off, so that a key held a little longer than usual (a slow sanitizer
// run) does not add repeats the server makes on its own.
class InjectorUnderXvfb : public ::testing::Test {
  protected:
    explicit InjectorUnderXvfb(const std::string& layout = "",
                               const std::vector<std::string>& server_args = {"-r"})
        : server_(server_args), display_(server_.display_name()) {
        if (!layout.empty()) server_.set_keyboard_layout(layout);
        recorder_ = std::make_unique<XKeyRecorder>(server_.display_name());
        keyboard_ = std::make_unique<ServerKeyboard>(server_.display_name());
    }

    // Presses and releases one character; returns the recorder's events for it.
    std::vector<RecordedKey> type(KeyInjector& injector, char32_t character, Held held = {}) {
        EXPECT_TRUE(injector.press(character)) << describe(character);
        EXPECT_TRUE(injector.release(character)) << describe(character);
        return recorder_->collect(2 + 2 * held.count(), EVENT_TIMEOUT);
    }

    // As a person types the character: the modifiers its level needs go down, then its key,
    // and the modifiers come up before the key does. So the press carries exactly those
    // modifiers, the release none, and no modifier goes down and up without a key between
    // (a tap of its own, which input methods act on).
    void expect_typed(const std::vector<RecordedKey>& events, char32_t character, Held held = {}) {
        SCOPED_TRACE(describe(character));
        const std::size_t modifiers = held.count();
        ASSERT_EQ(events.size(), 2 + 2 * modifiers);
        for (std::size_t i = 0; i < events.size(); ++i) {
            const bool modifier = i < modifiers || (i > modifiers && i <= 2 * modifiers);
            EXPECT_EQ(is_modifier(events[i]), modifier) << "event " << i;
            EXPECT_EQ(events[i].pressed, i <= modifiers) << "event " << i;
        }
        const RecordedKey& press = events[modifiers];
        const RecordedKey& release = events.back();
        // The layout's own keysym of a character counts: Cyrillic_ef for U+0444.
        EXPECT_EQ(xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(press.keysym)), character);
        EXPECT_EQ((press.state & SHIFT_MASK) != 0, held.shift);
        EXPECT_EQ((press.state & LEVEL_THREE_MASK) != 0, held.level_three);
        EXPECT_EQ(release.keycode, press.keycode);
        EXPECT_EQ(release.state & (SHIFT_MASK | LEVEL_THREE_MASK), 0u);
    }

    Xvfb server_;
    ScopedDisplayVariable display_;
    std::unique_ptr<XKeyRecorder> recorder_;
    // Set up after the layout, whose change it would count otherwise.
    std::unique_ptr<ServerKeyboard> keyboard_;
};

struct LayoutCase {
    std::string layout;
    // Pool characters that sit on the Shift level of this layout, and on the level-three shift's;
    // the others need no modifier, either on the plain level or on a keycode bound for them.
    std::u32string shifted;
    std::u32string level_three;
};

void PrintTo(const LayoutCase& layout_case, std::ostream* out) { *out << layout_case.layout; }

class EveryPoolCharacter : public InjectorUnderXvfb,
                           public ::testing::WithParamInterface<LayoutCase> {
  protected:
    EveryPoolCharacter() : InjectorUnderXvfb(GetParam().layout) {}
};

TEST_P(EveryPoolCharacter, ArrivesAsItsKeysymWithTheModifiersItsLevelNeeds) {
    auto injector = create_key_injector();
    for (char32_t character : AVAILABLE_KEYS) {
        const Held held{GetParam().shifted.find(character) != std::u32string::npos,
                        GetParam().level_three.find(character) != std::u32string::npos};
        expect_typed(type(*injector, character, held), character, held);
    }
    EXPECT_TRUE(recorder_->collect_until_quiet(QUIET).empty());
    EXPECT_TRUE(recorder_->keys_down().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, EveryPoolCharacter,
    ::testing::Values(
        // § is missing; ( and ) also sit unshifted on the keypad's parenthesis keys.
        LayoutCase{"us", U"!\"$%&?_:#+*~@", U""},
        // @ and ~ are typed with AltGr, as a person types them.
        LayoutCase{"de", U"!\"\u00A7$%&/=?_:;*", U"~@"}),
    [](const auto& info) { return info.param.layout; });

class X11KeyInjector : public InjectorUnderXvfb {};

TEST_F(X11KeyInjector, CharactersTheLayoutLacksArriveThroughBoundKeycodes) {
    std::set<unsigned> bound;
    {
        auto injector = create_key_injector();
        for (char32_t character : {U'\u00A7', U'\u00E4', U'\u00C4', U'\u20AC', U'\u0142'}) {
            SCOPED_TRACE(describe(character));
            ASSERT_TRUE(injector->press(character));
            ASSERT_TRUE(injector->release(character));
            std::vector<RecordedKey> own;
            for (const RecordedKey& key : recorder_->collect_until_quiet(QUIET)) {
                if (!is_modifier(key)) own.push_back(key);
            }
            ASSERT_EQ(own.size(), 2u);
            // Ä lands on the Shift level of a keycode bound for it; let go of Shift first, its
            // release reads as ä.
            EXPECT_EQ(own[0].keysym, keysym_of(character));
            EXPECT_EQ(own[1].keycode, own[0].keycode);
            bound.insert(own[0].keycode);
        }
    }
    EXPECT_EQ(bound.size(), 5u) << "each character keeps its own keycode for a while";
    for (unsigned keycode : bound) {
        EXPECT_TRUE(recorder_->keysyms_of(keycode).empty()) << "keycode " << keycode;
    }
    EXPECT_TRUE(recorder_->keys_down().empty());
}

TEST_F(X11KeyInjector, ABoundKeycodeKeepsItsKeysymWhileTheKeyIsDown) {
    auto injector = create_key_injector();
    ASSERT_TRUE(injector->press(U'\u00A7'));
    ASSERT_TRUE(injector->press(U'\u00E4'));
    ASSERT_TRUE(injector->release(U'\u00A7'));
    ASSERT_TRUE(injector->release(U'\u00E4'));

    const auto events = recorder_->collect(4, EVENT_TIMEOUT);
    ASSERT_EQ(events.size(), 4u);
    const std::vector<std::pair<bool, unsigned long>> expected = {
        {true, 0xa7}, {true, 0xe4}, {false, 0xa7}, {false, 0xe4}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events[i].pressed, expected[i].first) << i;
        EXPECT_EQ(events[i].keysym, expected[i].second) << i;
    }
    EXPECT_NE(events[0].keycode, events[1].keycode);
}

TEST_F(X11KeyInjector, HeldKeysAreReleasedWhenTheInjectorGoesAway) {
    auto injector = create_key_injector();
    for (char32_t character : {U'a', U'!', U'\u00A7'}) ASSERT_TRUE(injector->press(character));
    const auto presses = recorder_->collect(5, EVENT_TIMEOUT);
    ASSERT_EQ(presses.size(), 5u);
    EXPECT_EQ(recorder_->keys_down().size(), 3u);

    std::multiset<unsigned> pressed;
    for (const RecordedKey& key : presses) {
        if (key.pressed && !is_modifier(key)) pressed.insert(key.keycode);
    }

    // Read while the injector shuts down, as a running program would.
    std::thread shutdown([&] { injector.reset(); });
    const auto releases = recorder_->collect(3, EVENT_TIMEOUT);
    shutdown.join();

    std::multiset<unsigned> released;
    for (const RecordedKey& key : releases) {
        if (!key.pressed && !is_modifier(key)) released.insert(key.keycode);
    }
    EXPECT_EQ(released, pressed);
    EXPECT_TRUE(recorder_->keys_down().empty());
    EXPECT_TRUE(recorder_->keysyms_of(presses.back().keycode).empty())
        << "the keycode bound for the section sign is given back";
}

TEST_F(X11KeyInjector, ReleaseAllLetsGoOfEveryHeldKey) {
    auto injector = create_key_injector();
    for (char32_t character : {U's', U'@', U'\u00E4'}) ASSERT_TRUE(injector->press(character));
    recorder_->collect_until_quiet(QUIET);

    injector->release_all();
    recorder_->collect_until_quiet(QUIET);
    EXPECT_TRUE(recorder_->keys_down().empty());

    EXPECT_TRUE(injector->release(U's')) << "a key no longer held";
    EXPECT_TRUE(recorder_->collect_until_quiet(QUIET).empty());
}

TEST_F(X11KeyInjector, RepeatedPressesOfAHeldKeyNeedOneRelease) {
    auto injector = create_key_injector();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(injector->press(U'k'));
    ASSERT_TRUE(injector->release(U'k'));

    const auto events = recorder_->collect_until_quiet(QUIET);
    ASSERT_FALSE(events.empty());
    EXPECT_FALSE(events.back().pressed);
    EXPECT_TRUE(recorder_->keys_down().empty());
}

TEST_F(X11KeyInjector, ACharacterSharingAKeyWithAHeldOneLeavesThatKeyDown) {
    auto injector = create_key_injector();
    ASSERT_TRUE(injector->press(U'1'));
    ASSERT_TRUE(injector->press(U'!'));
    ASSERT_TRUE(injector->release(U'!'));
    const auto events = recorder_->collect_until_quiet(QUIET);
    ASSERT_FALSE(events.empty());
    const unsigned one = events.front().keycode;
    EXPECT_EQ(recorder_->keys_down(), std::vector<unsigned>{one});

    ASSERT_TRUE(injector->release(U'1'));
    recorder_->collect_until_quiet(QUIET);
    EXPECT_TRUE(recorder_->keys_down().empty());
}

// A keymap change empties the keycode of a key still held: lent to another character, the two
// would share one key, and the held one's release would come out as the other.
TEST_F(X11KeyInjector, AHeldKeysKeycodeIsNotLentWhenAKeymapChangeEmptiesIt) {
    auto injector = create_key_injector();
    ASSERT_TRUE(injector->press(U'q'));
    const auto q = recorder_->next(EVENT_TIMEOUT);
    ASSERT_TRUE(q);
    DisplayConnection other(XOpenDisplay(server_.display_name().c_str()));
    ASSERT_TRUE(other);
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(other.get(), static_cast<int>(q->keycode), 1, &none, 1);
    XSync(other.get(), False);

    // More characters the layout lacks than there are empty keycodes: each is lent.
    const auto empty = recorder_->empty_keycodes();
    for (char32_t character = U'\u00E0'; character < U'\u00E0' + empty.size() + 2; ++character) {
        SCOPED_TRACE(describe(character));
        ASSERT_TRUE(injector->press(character));
        ASSERT_TRUE(injector->release(character));
        const auto events = recorder_->collect_until_quiet(QUIET);
        ASSERT_FALSE(events.empty());
        for (const RecordedKey& key : events) EXPECT_NE(key.keycode, q->keycode);
    }
    ASSERT_TRUE(injector->release(U'q'));
    const auto release = recorder_->next(EVENT_TIMEOUT);
    ASSERT_TRUE(release);
    EXPECT_FALSE(release->pressed);
    EXPECT_EQ(release->keycode, q->keycode);
    EXPECT_TRUE(recorder_->keys_down().empty());
}

TEST_F(X11KeyInjector, CharactersWithoutAKeysymAreRefused) {
    auto injector = create_key_injector();
    for (char32_t character : {U'\n', U'\x7f', char32_t{0xD800}, char32_t{0x110000}}) {
        EXPECT_FALSE(injector->press(character)) << describe(character);
    }
    EXPECT_TRUE(recorder_->collect_until_quiet(QUIET).empty());
}

// A desktop typing Russian alone: the layout has no Latin letters anywhere.
class UnderRussianAlone : public InjectorUnderXvfb {
  protected:
    UnderRussianAlone() : InjectorUnderXvfb("ru") {}
};

// More letters than empty keycodes, far quicker than a keycode's linger, each one's events read
// before the next: once every keycode lingers, the one released longest ago is bound again.
TEST_F(UnderRussianAlone, TheLatinLettersInQuickSuccessionAllArrive) {
    const auto empty = recorder_->empty_keycodes();
    ASSERT_LT(empty.size(), 26u) << "the letters must outnumber the empty keycodes";
    std::set<unsigned> used;
    {
        auto injector = create_key_injector();
        for (char32_t letter = U'a'; letter <= U'z'; ++letter) {
            const auto events = type(*injector, letter);
            expect_typed(events, letter);
            for (const RecordedKey& key : events) used.insert(key.keycode);
        }
    }
    // SDL takes keycode 93 for its mode-switch key, a modifier.
    EXPECT_FALSE(used.contains(93));
    EXPECT_EQ(used.size(), empty.size() - 1) << "every other empty keycode is lent";
    for (unsigned keycode : empty) {
        EXPECT_TRUE(recorder_->keysyms_of(keycode).empty()) << "keycode " << keycode;
    }
    EXPECT_TRUE(recorder_->keys_down().empty());
}

// Characters made ready before the steps are bound then: the steps change no keymap.
TEST_F(UnderRussianAlone, CharactersMadeReadyAreBoundBeforeTheirSteps) {
    const std::vector<char32_t> floor = {U'a', U's', U'\u00A7', U'1'};
    const auto empty = recorder_->empty_keycodes();
    auto injector = create_key_injector();
    injector->keep_ready(floor);
    const auto ready = keyboard_->keymap();
    const int changes_when_ready = keyboard_->keymap_changes();
    for (char32_t character : floor) {
        const auto events = type(*injector, character);
        expect_typed(events, character);
        ASSERT_FALSE(events.empty());
        if (character != U'1') {
            EXPECT_EQ(ready.at(events[0].keycode).front(), keysym_of(character))
                << describe(character) << " bound ahead";
        }
    }
    // Binding a keysym again where it already was leaves the same keymap, but is announced.
    EXPECT_EQ(keyboard_->keymap_changes(), changes_when_ready) << "a step changed the keymap";
    EXPECT_EQ(keyboard_->keymap(), ready);
    injector.reset();
    EXPECT_EQ(recorder_->empty_keycodes(), empty) << "every keycode bound ahead is given back";
}

// A desktop with an English and a Russian group, typing Russian.
class RussianGroupActive : public InjectorUnderXvfb {
  protected:
    RussianGroupActive() : InjectorUnderXvfb("us,ru") { keyboard_->lock_group(1); }
};

// Each letter is typed on its own key of the English group, locked around its press and its
// release, as a person switching layouts for one key: no keymap change, the Russian group back
// at once.
TEST_F(RussianGroupActive, LatinLettersAreTypedInTheEnglishGroupWithoutAKeymapChange) {
    const auto keymap = keyboard_->keymap();
    {
        auto injector = create_key_injector();
        injector->keep_ready({U'a', U'w'});
        for (char32_t letter = U'a'; letter <= U'z'; ++letter) {
            const auto events = type(*injector, letter);
            expect_typed(events, letter);
            for (const RecordedKey& key : events) {
                EXPECT_EQ(group_of(key), 0) << describe(letter);
                EXPECT_FALSE(recorder_->keysyms_of(key.keycode).empty())
                    << describe(letter) << ": a key of the layout";
            }
            EXPECT_EQ(keyboard_->locked_group(), 1u) << describe(letter);
        }
    }
    EXPECT_EQ(keyboard_->keymap(), keymap);
    EXPECT_EQ(keyboard_->locked_group(), 1u);
    EXPECT_TRUE(recorder_->keys_down().empty());
}

// The active group's own letters on their keys, though the program names them by the Unicode
// keysyms and the layout by older ones.
TEST_F(RussianGroupActive, RussianLettersAreTypedOnTheirOwnKeys) {
    const auto keymap = keyboard_->keymap();
    auto injector = create_key_injector();
    for (char32_t letter : {U'\u0444', U'\u044B', U'\u0432', U'\u0430'}) {
        const auto events = type(*injector, letter);
        expect_typed(events, letter);
        for (const RecordedKey& key : events) {
            EXPECT_EQ(group_of(key), 1) << describe(letter);
            EXPECT_FALSE(recorder_->keysyms_of(key.keycode).empty())
                << describe(letter) << ": a key of the layout";
        }
    }
    EXPECT_EQ(keyboard_->keymap(), keymap);
}

// The user switches to English while a Latin letter is held: its release brings back the
// user's group, not the one there was at its press.
TEST_F(RussianGroupActive, TheUsersSwitchWhileAKeyIsHeldIsKept) {
    auto injector = create_key_injector();
    ASSERT_TRUE(injector->press(U'a'));
    keyboard_->lock_group(0);
    ASSERT_TRUE(injector->press(U'a')) << "a repeat";
    EXPECT_EQ(keyboard_->locked_group(), 0u);
    ASSERT_TRUE(injector->release(U'a'));
    EXPECT_EQ(keyboard_->locked_group(), 0u);
    recorder_->collect_until_quiet(QUIET);
    EXPECT_TRUE(recorder_->keys_down().empty());
}

// The user switches to English between two steps: the injector follows and leaves it so.
TEST_F(RussianGroupActive, TheUsersOwnSwitchBetweenStepsIsKept) {
    auto injector = create_key_injector();
    expect_typed(type(*injector, U'a'), U'a');
    keyboard_->lock_group(0);
    expect_typed(type(*injector, U'\u0444'), U'\u0444');
    EXPECT_EQ(keyboard_->locked_group(), 0u);
    expect_typed(type(*injector, U'b'), U'b');
    EXPECT_EQ(keyboard_->locked_group(), 0u);
}

// A desktop that repeats held keys (after 300 ms, four times a second), typing Russian.
class RepeatingRussianDesktop : public InjectorUnderXvfb {
  protected:
    RepeatingRussianDesktop()
        : InjectorUnderXvfb("us,ru", {"-ardelay", "300", "-arinterval", "250"}) {
        keyboard_->lock_group(1);
    }

    bool server_repeats(unsigned keycode) {
        DisplayConnection desktop(XOpenDisplay(server_.display_name().c_str()));
        XKeyboardState state{};
        XGetKeyboardControl(desktop.get(), &state);
        return (state.auto_repeats[keycode / 8] & (1 << (keycode % 8))) != 0;
    }
};

// The server would repeat the held key in the Russian group: a held step typed "aфффф".
TEST_F(RepeatingRussianDesktop, AHeldLetterOfTheOtherGroupRepeatsAsItself) {
    auto injector = create_key_injector();
    ASSERT_TRUE(injector->press(U'a'));
    // The key repeat of the program's own: a press every 100 ms once held for half a second.
    std::this_thread::sleep_for(500ms);
    for (int repeat = 0; repeat < 3; ++repeat) {
        ASSERT_TRUE(injector->press(U'a'));
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(injector->release(U'a'));
    const auto events = recorder_->collect_until_quiet(QUIET);
    ASSERT_FALSE(events.empty());
    std::size_t presses = 0;
    for (const RecordedKey& key : events) {
        EXPECT_EQ(key.keysym, static_cast<unsigned long>('a'));
        EXPECT_EQ(group_of(key), 0);
        if (key.pressed) ++presses;
    }
    EXPECT_EQ(presses, 4u) << "the first press and three repeats";
    EXPECT_FALSE(events.back().pressed);
    EXPECT_TRUE(server_repeats(events.front().keycode)) << "the server repeats the key again";
    EXPECT_TRUE(recorder_->keys_down().empty());
}

// An English and a German group on a repeating desktop, English active: ä is on the key of the
// apostrophe, in the other group.
class RepeatingEnglishGermanDesktop : public RepeatingRussianDesktop {
  protected:
    RepeatingEnglishGermanDesktop() {
        server_.set_keyboard_layout("us,de");
        keyboard_->lock_group(0);
    }
};

// A character of the other group is held, its key's repeat off, and another character of that
// key (on a keycode of its own, the key being down): whichever is let go first, the server
// repeats the key again afterwards.
TEST_F(RepeatingEnglishGermanDesktop, AKeyOfTheOtherGroupGetsItsRepeatBackWhateverGoesFirst) {
    for (bool other_group_last : {false, true}) {
        SCOPED_TRACE(other_group_last ? "a released last" : "' released last");
        auto injector = create_key_injector();
        ASSERT_TRUE(injector->press(U'\u00E4'));
        ASSERT_TRUE(injector->press(U'\''));
        const auto presses = recorder_->collect_until_quiet(QUIET);
        ASSERT_FALSE(presses.empty());
        const unsigned keycode = presses.front().keycode;
        EXPECT_FALSE(server_repeats(keycode)) << "off while the other group's character is held";
        ASSERT_TRUE(injector->release(other_group_last ? U'\'' : U'\u00E4'));
        ASSERT_TRUE(injector->release(other_group_last ? U'\u00E4' : U'\''));
        recorder_->collect_until_quiet(QUIET);
        EXPECT_TRUE(server_repeats(keycode));
        EXPECT_TRUE(recorder_->keys_down().empty());
    }
}

// A desktop that repeats held keys as desktops do: after 300 ms, ten times a second.
class RepeatingDesktop : public InjectorUnderXvfb {
  protected:
    explicit RepeatingDesktop(const std::string& layout)
        : InjectorUnderXvfb(layout, {"-ardelay", "300", "-arinterval", "100"}) {}
};

struct HeldCharacterCase {
    std::string layout;
    char32_t character;
    unsigned long modifier;  // the keysym of the modifier its level needs
};

void PrintTo(const HeldCharacterCase& c, std::ostream* out) { *out << c.layout; }

class AHeldCharacterOnAModifierLevel : public RepeatingDesktop,
                                       public ::testing::WithParamInterface<HeldCharacterCase> {
  protected:
    AHeldCharacterOnAModifierLevel() : RepeatingDesktop(GetParam().layout) {}
};

// The server repeats a held key with the modifiers down at each repeat: let go of Shift after
// the press, a held ! typed !1111.
TEST_P(AHeldCharacterOnAModifierLevel, RepeatsAsItselfUntilItsRelease) {
    auto injector = create_key_injector();
    ASSERT_TRUE(injector->press(GetParam().character));
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(injector->release(GetParam().character));
    const auto events = recorder_->collect_until_quiet(QUIET);
    ASSERT_GE(events.size(), 4u);
    EXPECT_EQ(events.front().keysym, GetParam().modifier);
    const unsigned keycode = events[1].keycode;
    std::size_t presses = 0;
    for (std::size_t i = 1; i < events.size(); ++i) {
        const RecordedKey& key = events[i];
        if (key.keycode != keycode || !key.pressed) continue;
        ++presses;
        EXPECT_EQ(xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(key.keysym)),
                  GetParam().character)
            << "press " << presses;
    }
    EXPECT_GE(presses, 5u) << "the first press and the server's repeats";
    ASSERT_GE(events.size(), 2u);
    const RecordedKey& modifier_up = events[events.size() - 2];
    EXPECT_EQ(modifier_up.keysym, GetParam().modifier);
    EXPECT_FALSE(modifier_up.pressed) << "the modifier goes up first";
    EXPECT_EQ(events.back().keycode, keycode);
    EXPECT_FALSE(events.back().pressed);
    EXPECT_TRUE(recorder_->keys_down().empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, AHeldCharacterOnAModifierLevel,
                         ::testing::Values(HeldCharacterCase{"us", U'!', XK_Shift_L},
                                           HeldCharacterCase{"de", U'@', XK_ISO_Level3_Shift}),
                         [](const auto& info) { return info.param.layout; });

// An English and a Russian group on a desktop that repeats held keys.
class RepeatingEnglishRussianDesktop : public RepeatingDesktop {
  protected:
    RepeatingEnglishRussianDesktop() : RepeatingDesktop("us,ru") {}

    // The keysyms the recorder saw pressed on the keycode from its first press on.
    std::vector<unsigned long> presses_of(const std::vector<RecordedKey>& events,
                                          unsigned keycode) {
        std::vector<unsigned long> keysyms;
        for (const RecordedKey& key : events) {
            if (key.pressed && key.keycode == keycode) keysyms.push_back(key.keysym);
        }
        return keysyms;
    }
};

// A Shift character of the Russian group is held and repeating, then a Latin letter goes down,
// typed in the other group: the letter's press lets Shift go, and the server, which does not
// repeat the letter, went on repeating the first key without Shift: """"z2222. As on a
// keyboard, the first key stops repeating.
TEST_F(RepeatingEnglishRussianDesktop, AKeyOfAnotherGroupStopsTheRepeatOfTheKeyBefore) {
    keyboard_->lock_group(1);
    auto injector = create_key_injector();
    ASSERT_TRUE(injector->press(U'"'));
    std::this_thread::sleep_for(600ms);
    ASSERT_TRUE(injector->press(U'z'));
    std::this_thread::sleep_for(600ms);
    ASSERT_TRUE(injector->release(U'z'));
    ASSERT_TRUE(injector->release(U'"'));
    const auto events = recorder_->collect_until_quiet(QUIET);
    ASSERT_GE(events.size(), 2u);
    const unsigned quote = events[1].keycode;
    for (unsigned long keysym : presses_of(events, quote)) EXPECT_EQ(keysym, XK_quotedbl);
    EXPECT_TRUE(recorder_->keys_down().empty());
}

// The desktop does not repeat the first key (its per-key setting): stopping a running repeat at
// the second key's press leaves that setting as it was.
TEST_F(RepeatingEnglishRussianDesktop, AKeyTheDesktopDoesNotRepeatStaysSoAfterAnotherGroupsKey) {
    keyboard_->lock_group(1);
    DisplayConnection desktop(XOpenDisplay(server_.display_name().c_str()));
    const unsigned quote = XKeysymToKeycode(desktop.get(), XK_2);
    XKeyboardControl control{};
    control.key = static_cast<int>(quote);
    control.auto_repeat_mode = AutoRepeatModeOff;
    XChangeKeyboardControl(desktop.get(), KBKey | KBAutoRepeatMode, &control);
    XSync(desktop.get(), False);
    const auto repeating = keyboard_->repeating_keys();
    {
        auto injector = create_key_injector();
        ASSERT_TRUE(injector->press(U'"'));
        ASSERT_TRUE(injector->press(U'z'));
        ASSERT_TRUE(injector->release(U'z'));
        ASSERT_TRUE(injector->release(U'"'));
    }
    EXPECT_EQ(keyboard_->repeating_keys(), repeating);
}

// The user switches to the Russian group while a Latin letter is held and repeating: the
// server would go on repeating it as the Russian letter of its key.
TEST_F(RepeatingEnglishRussianDesktop, AHeldKeyStopsRepeatingInTheGroupTheUserSwitchesTo) {
    std::atomic<bool> changed = false;
    auto injector = create_key_injector([&] { changed = true; });
    ASSERT_TRUE(injector->press(U'a'));
    // Between two of the server's repeats (300, 400, 500, 600 ms).
    std::this_thread::sleep_for(550ms);
    keyboard_->lock_group(1);
    // What the program does when the keyboard watch wakes it.
    const auto until = std::chrono::steady_clock::now() + EVENT_TIMEOUT;
    while (!changed && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(changed) << "the watch saw no change";
    injector->keep_ready({U'a'});
    std::this_thread::sleep_for(600ms);
    ASSERT_TRUE(injector->release(U'a'));
    const auto events = recorder_->collect_until_quiet(QUIET);
    ASSERT_FALSE(events.empty());
    const auto presses = presses_of(events, events.front().keycode);
    EXPECT_GE(presses.size(), 3u) << "the server repeated the letter before the switch";
    for (unsigned long keysym : presses) EXPECT_EQ(keysym, static_cast<unsigned long>('a'));
    EXPECT_TRUE(recorder_->keys_down().empty());
}

struct SharedKeyCase {
    std::string layout;
    std::optional<unsigned> group;
    char32_t first;
    char32_t second;
};

void PrintTo(const SharedKeyCase& c, std::ostream* out) { *out << c.layout; }

class TwoCharactersOfOneKey : public InjectorUnderXvfb,
                              public ::testing::WithParamInterface<SharedKeyCase> {
  protected:
    TwoCharactersOfOneKey() : InjectorUnderXvfb(GetParam().layout) {
        if (GetParam().group) keyboard_->lock_group(*GetParam().group);
    }
};

// The server drops a press of a key that is down: held together, the second one never came.
TEST_P(TwoCharactersOfOneKey, HeldTogetherBothArriveInEitherOrder) {
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "second first" : "first first");
        const char32_t first = reversed ? GetParam().second : GetParam().first;
        const char32_t second = reversed ? GetParam().first : GetParam().second;
        auto injector = create_key_injector();
        ASSERT_TRUE(injector->press(first));
        ASSERT_TRUE(injector->press(second));
        const auto presses = recorder_->collect_until_quiet(QUIET);
        std::vector<RecordedKey> own;
        for (const RecordedKey& key : presses) {
            if (!is_modifier(key)) own.push_back(key);
        }
        ASSERT_EQ(own.size(), 2u);
        EXPECT_TRUE(own[0].pressed && own[1].pressed) << "no release before its own";
        EXPECT_EQ(xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(own[0].keysym)), first);
        EXPECT_EQ(xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(own[1].keysym)), second);
        EXPECT_EQ(recorder_->keys_down().size(), 2u) << "the second one's press let a modifier go";
        ASSERT_TRUE(injector->release(second));
        ASSERT_TRUE(injector->release(first));
        recorder_->collect_until_quiet(QUIET);
        EXPECT_TRUE(recorder_->keys_down().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TwoCharactersOfOneKey,
    ::testing::Values(SharedKeyCase{"us", std::nullopt, U'1', U'!'},
                      SharedKeyCase{"de", std::nullopt, U'q', U'@'},
                      SharedKeyCase{"us,ru", 1, U'\u0444', U'a'}),
    [](const auto& info) {
        std::string name = info.param.layout;
        std::replace(name.begin(), name.end(), ',', '_');
        return name;
    });

class UnderRussianLayout : public InjectorUnderXvfb {
  protected:
    UnderRussianLayout() : InjectorUnderXvfb("ru") {}
};

// Another program binds keysyms of its own to the empty keycodes while the injector runs, one of
// them the keycode the injector has bound: the injector neither overwrites nor resets them.
TEST_F(UnderRussianLayout, KeycodesAnotherClientBorrowsAreLeftToIt) {
    const auto empty = recorder_->empty_keycodes();
    ASSERT_GE(empty.size(), 2u);
    const unsigned spare = empty.front();
    DisplayConnection other(XOpenDisplay(server_.display_name().c_str()));
    ASSERT_TRUE(other);
    std::map<unsigned, KeySym> borrowed;

    {
        auto injector = create_key_injector();
        const auto first = type(*injector, U'a');
        expect_typed(first, U'a');
        ASSERT_FALSE(first.empty());
        ASSERT_NE(first[0].keycode, spare);

        for (unsigned keycode : empty) {
            if (keycode == spare) continue;
            KeySym sym = 0x1002600 + keycode;
            XChangeKeyboardMapping(other.get(), static_cast<int>(keycode), 1, &sym, 1);
            borrowed[keycode] = sym;
        }
        XSync(other.get(), False);

        for (char32_t letter : {U'b', U'c', U'a'}) {
            const auto events = type(*injector, letter);
            expect_typed(events, letter);
            for (const RecordedKey& key : events) {
                EXPECT_EQ(key.keycode, spare)
                    << describe(letter) << ": the only keycode still empty";
            }
        }
    }
    for (const auto& [keycode, sym] : borrowed) {
        const auto syms = recorder_->keysyms_of(keycode);
        ASSERT_FALSE(syms.empty()) << "keycode " << keycode;
        EXPECT_EQ(syms.front(), sym) << "keycode " << keycode;
    }
    EXPECT_TRUE(recorder_->keysyms_of(spare).empty());
}

void expect_creation_fails(const std::string& display_name) {
    ScopedDisplayVariable display(display_name);
    try {
        create_key_injector();
        ADD_FAILURE() << "created on display '" << display_name << "'";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("keyboard injector cannot be created"),
                  std::string::npos)
            << error.what();
    }
}

TEST(X11KeyInjectorCreation, FailsWithoutADisplay) {
    for (const char* display_name : {"", ":unreachable"}) expect_creation_fails(display_name);
}

TEST(X11KeyInjectorCreation, FailsWithoutXtest) {
    Xvfb server({"-extension", "XTEST"});
    expect_creation_fails(server.display_name());
}

}  // namespace
