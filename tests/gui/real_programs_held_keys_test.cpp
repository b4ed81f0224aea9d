// Plates held down on a desktop that repeats held keys, as every desktop does: what real
// programs receive while a step lasts, and when two feet hold two plates together.

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "gui/program_and_field.hpp"

namespace {

using namespace std::chrono_literals;

// Long enough for the desktop's repeat to type a dozen more.
constexpr auto HELD = 1600ms;

std::string describe(const std::vector<FieldEvent>& events) {
    std::string text;
    for (const FieldEvent& event : events) {
        if (event.kind == FieldEvent::Kind::Text) {
            text += "text '" + event.text + "'; ";
            continue;
        }
        text += std::string(event.kind == FieldEvent::Kind::KeyDown ? "down " : "up ") +
                (event.code.empty() ? std::to_string(event.x_keycode) : event.code) + " '" +
                event.text + "'" + (event.repeat ? " repeat" : "") + "; ";
    }
    return text;
}

// The key events of one key: by its X keycode (SDL) or its code (Chromium).
bool same_key(const FieldEvent& a, const FieldEvent& b) {
    return a.code.empty() ? a.x_keycode == b.x_keycode : a.code == b.code;
}

bool is_modifier_event(const FieldEvent& event) {
    if (event.code.empty()) return is_modifier(event.scancode);
    for (const char* modifier : {"Shift", "AltGraph", "Alt", "Control"}) {
        if (event.text == modifier) return true;
    }
    return false;
}

std::vector<FieldEvent> key_events(const std::vector<FieldEvent>& events) {
    std::vector<FieldEvent> keys;
    std::copy_if(events.begin(), events.end(), std::back_inserter(keys), [](const auto& event) {
        return event.kind != FieldEvent::Kind::Text && !is_modifier_event(event);
    });
    return keys;
}

struct HeldCharacterCase {
    TextFieldKind kind;
    std::string layout;
    char32_t character;
};

void PrintTo(const HeldCharacterCase& c, std::ostream* out) {
    *out << name_of(c.kind) << " " << c.layout;
}

class RealProgramsHeldCharacter : public ProgramAndField,
                                  public testing::WithParamInterface<HeldCharacterCase> {
  protected:
    RealProgramsHeldCharacter() : ProgramAndField(DESKTOP_KEY_REPEAT) {
        prepare(GetParam().layout, std::nullopt, std::u32string(1, GetParam().character));
    }
};

// A character on the Shift or AltGr level, held: the desktop repeats it. With the modifier let
// go after the press, the repeats typed the key's plain character (!1111, @qqqq). A game sees
// the key held: key-downs that are repeats, and no key-up until the step ends.
TEST_P(RealProgramsHeldCharacter, RepeatsAsItselfWithItsKeyHeldThroughout) {
    const char32_t character = GetParam().character;
    TextFieldProgram& text_field = open_field(GetParam().kind);
    hold(0, true);
    std::this_thread::sleep_for(HELD);
    hold(0, false);
    std::this_thread::sleep_for(500ms);

    const std::u32string typed = text_field.characters();
    EXPECT_GE(typed.size(), 5u) << "the step and the desktop's repeats";
    EXPECT_EQ(utf8(typed), utf8(std::u32string(typed.size(), character)));

    const auto events = text_field.events();
    const auto keys = key_events(events);
    ASSERT_FALSE(keys.empty()) << describe(events);
    const FieldEvent first = keys.front();
    ASSERT_EQ(first.kind, FieldEvent::Kind::KeyDown) << describe(events);
    std::size_t downs = 0;
    std::size_t ups = 0;
    for (const FieldEvent& event : keys) {
        if (!same_key(event, first)) continue;
        if (event.kind == FieldEvent::Kind::KeyUp) {
            ++ups;
            continue;
        }
        EXPECT_EQ(ups, 0u) << "a key-down after a key-up: the hold was broken\n"
                           << describe(events);
        EXPECT_EQ(event.repeat, downs > 0) << describe(events);
        if (!event.code.empty()) {
            EXPECT_EQ(event.text, utf8_encode(character));
        }
        ++downs;
    }
    EXPECT_GE(downs, 5u) << describe(events);
    EXPECT_EQ(ups, 1u) << describe(events);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RealProgramsHeldCharacter,
    testing::Values(HeldCharacterCase{TextFieldKind::Sdl2, "us", U'!'},
                    HeldCharacterCase{TextFieldKind::Sdl2, "de", U'@'},
                    HeldCharacterCase{TextFieldKind::Chromium, "us", U'!'},
                    HeldCharacterCase{TextFieldKind::Chromium, "de", U'@'}),
    [](const auto& info) { return name_of(info.param.kind) + "_" + info.param.layout; });

struct TogetherCase {
    std::string layout;
    std::optional<unsigned> group;
    std::u32string keys;  // the first held, then the second on the same key
};

void PrintTo(const TogetherCase& c, std::ostream* out) { *out << c.layout; }

class RealProgramsKeysHeldTogether : public ProgramAndField,
                                     public testing::WithParamInterface<TogetherCase> {
  protected:
    RealProgramsKeysHeldTogether() : ProgramAndField(DESKTOP_KEY_REPEAT) {
        prepare(GetParam().layout, GetParam().group, GetParam().keys);
    }
};

// Two feet on two plates whose characters share a key: the server drops a press of a key that
// is down, so the second one never came. Each arrives at its own step, and the first one's key
// stays down until its own step ends.
TEST_P(RealProgramsKeysHeldTogether, BothArriveAndTheFirstStaysDown) {
    const std::u32string& keys = GetParam().keys;
    TextFieldProgram& text_field = open_field(TextFieldKind::Sdl2);
    hold(0, true);
    std::this_thread::sleep_for(600ms);
    hold(1, true);
    std::this_thread::sleep_for(600ms);
    hold(1, false);
    std::this_thread::sleep_for(HALF_STEP);
    hold(0, false);
    std::this_thread::sleep_for(500ms);

    // The first repeats until the second goes down; then the second repeats, as on a keyboard.
    const std::u32string typed = text_field.characters();
    const auto first_end = typed.find_first_not_of(keys[0]);
    EXPECT_TRUE(first_end != 0 && first_end != std::u32string::npos &&
                typed.find_first_not_of(keys[1], first_end) == std::u32string::npos)
        << "typed '" << utf8(typed) << "'";

    const auto events = text_field.events();
    std::optional<FieldEvent> first_down;
    for (const FieldEvent& event : events) {
        if (event.kind == FieldEvent::Kind::Text && first_scalar(event.text) == keys[1]) break;
        if (event.kind == FieldEvent::Kind::KeyDown && !is_modifier(event.scancode) &&
            !first_down) {
            first_down = event;
        }
        if (first_down && event.kind == FieldEvent::Kind::KeyUp && same_key(event, *first_down)) {
            ADD_FAILURE() << "the first key went up before the second arrived\n"
                          << describe(events);
            break;
        }
    }
    close_program();
    EXPECT_EQ(keyboard.keys_down(), std::vector<unsigned>{});
}

INSTANTIATE_TEST_SUITE_P(Layouts, RealProgramsKeysHeldTogether,
                         testing::Values(TogetherCase{"us", std::nullopt, U"1!"},
                                         TogetherCase{"us,ru", RUSSIAN, U"\u0444a"}),
                         [](const auto& info) {
                             std::string name = info.param.layout;
                             std::replace(name.begin(), name.end(), ',', '_');
                             return name;
                         });

struct ModifierCase {
    std::string layout;
    std::u32string key;
    unsigned long modifier;
};

void PrintTo(const ModifierCase& c, std::ostream* out) { *out << c.layout; }

class RealProgramsModifierLevelStep : public ProgramAndField,
                                      public testing::WithParamInterface<ModifierCase> {
  protected:
    RealProgramsModifierLevelStep() : ProgramAndField(DESKTOP_KEY_REPEAT) {
        prepare(GetParam().layout, std::nullopt, GetParam().key);
    }
};

// A step on a Shift or AltGr character goes out as a person types it: modifier down, key down,
// modifier up, key up. A release sent as modifier down, key up, modifier up is a tap of the
// modifier alone, on which an input method switches (fcitx5's Shift toggle).
TEST_P(RealProgramsModifierLevelStep, ReleasesItsKeyAloneWithNoModifierTapped) {
    XKeyRecorder& keys = start_recorder();
    step(0);
    const auto events = keys.collect_until_quiet(500ms);
    std::string seen;
    for (const RecordedKey& key : events) {
        seen += std::string(key.pressed ? "down " : "up ") + std::to_string(key.keysym) + "; ";
    }
    ASSERT_EQ(events.size(), 4u) << seen;
    const unsigned long modifier = GetParam().modifier;
    const unsigned long character = GetParam().key[0];
    const std::vector<std::pair<bool, unsigned long>> expected = {
        {true, modifier}, {true, character}, {false, modifier}, {false, 0}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events[i].pressed, expected[i].first) << seen;
        if (expected[i].second != 0) {
            EXPECT_EQ(events[i].keysym, expected[i].second) << seen;
        }
    }
    EXPECT_EQ(events[3].keycode, events[1].keycode) << seen;
}

INSTANTIATE_TEST_SUITE_P(Layouts, RealProgramsModifierLevelStep,
                         testing::Values(ModifierCase{"us", U"!", XK_Shift_L},
                                         ModifierCase{"de", U"@", XK_ISO_Level3_Shift}),
                         [](const auto& info) { return info.param.layout; });

const std::u32string LACKED_BY_RUSSIAN = U"asdf";

class RealProgramsModifierMapKeycodes : public ProgramAndField {
  protected:
    // The keycodes the program would lend first (those SDL names, then the highest) act as a
    // modifier in a custom keymap, though they carry no keysym.
    RealProgramsModifierMapKeycodes() : ProgramAndField(DESKTOP_KEY_REPEAT) {
        prepare("ru", std::nullopt, LACKED_BY_RUSSIAN);
        for (unsigned keycode : {97u, 132u, 197u, empty_before.back(), empty_before.front()}) {
            if (std::find(empty_before.begin(), empty_before.end(), keycode) ==
                empty_before.end()) {
                continue;
            }
            keyboard.add_to_modifier_map(keycode, Mod4MapIndex);
            modifier_keycodes.push_back(keycode);
        }
    }

    std::vector<unsigned> modifier_keycodes;
};

// Bound to a character, such a keycode would press the modifier with it.
TEST_F(RealProgramsModifierMapKeycodes, AreNeverLentToCharactersTheLayoutLacks) {
    ASSERT_GE(modifier_keycodes.size(), 2u);
    open_field(TextFieldKind::Gtk3);
    for (std::size_t i = 0; i < LACKED_BY_RUSSIAN.size(); ++i) step(i);
    expect_field_holds(LACKED_BY_RUSSIAN);
    std::string lent;
    const auto keymap = keyboard.keymap();
    for (unsigned keycode : modifier_keycodes) {
        if (!keymap.at(keycode).empty()) lent += std::to_string(keycode) + " ";
    }
    EXPECT_EQ(lent, "") << "keycodes of the modifier map that carry a keysym";
}

}  // namespace
