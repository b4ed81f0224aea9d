#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <SDL_scancode.h>

#include <signal.h>

#include <algorithm>
#include <optional>
#include <ranges>
#include <set>
#include <string>
#include <vector>

#include "gui/program_and_field.hpp"

namespace {

struct PoolCase {
    TextFieldKind kind;
    std::string layout;
    std::optional<unsigned> group;
    // Whether the characters on keycodes bound for them reach SDL as key-downs too: not where
    // they outnumber the empty keycodes SDL names as keys.
    bool bound_key_downs = false;
};

void PrintTo(const PoolCase& c, std::ostream* out) {
    *out << name_of(c.kind) << " " << c.layout;
    if (c.group) *out << " group " << *c.group + 1;
}

class RealProgramsPoolKeys : public ProgramAndField, public testing::WithParamInterface<PoolCase> {
  protected:
    RealProgramsPoolKeys() { prepare(GetParam().layout, GetParam().group, POOL_KEYS); }
};

// The 58 pool keys, one plate each, stepped one after the other: the field holds each once, in
// order, and a locked group the desktop had is locked again. In SDL, every character the layout
// has came with a key-down of its own key, as games read keys.
TEST_P(RealProgramsPoolKeys, EveryKeyArrivesOnceInOrder) {
    TextFieldProgram& text_field = open_field(GetParam().kind);
    if (GetParam().group) {
        EXPECT_EQ(keyboard.locked_group(), *GetParam().group) << "at start";
    }
    for (std::size_t i = 0; i < POOL_KEYS.size(); ++i) step(i);
    expect_field_holds(POOL_KEYS);
    if (GetParam().group) {
        EXPECT_EQ(keyboard.locked_group(), *GetParam().group) << "after the last step";
    }
    if (GetParam().kind == TextFieldKind::Sdl2) {
        std::string without;
        std::string not_own;
        for (const auto& [text, key_down] : key_downs_of_texts(text_field.events())) {
            const auto character = first_scalar(text);
            const auto own = own_keycodes(keymap_before, character.value_or(0));
            if (!key_down) {
                if (!own.empty() || GetParam().bound_key_downs) without += text;
                continue;
            }
            if (!own.empty() && !own.contains(key_down->x_keycode)) {
                not_own += text + ":" + std::to_string(key_down->x_keycode) + " ";
            }
        }
        EXPECT_EQ(without, "") << "characters that came as text alone, with no key-down";
        EXPECT_EQ(not_own, "") << "characters of the layout whose key-down was another key "
                                  "(character:X keycode)";
    }
}

std::vector<PoolCase> pool_cases() {
    std::vector<PoolCase> cases;
    const std::vector<std::pair<std::string, std::optional<unsigned>>> layouts = {
        {"us", std::nullopt},
        {"de", std::nullopt},
        {"fr", std::nullopt},
        {"ru", std::nullopt},
        {"us,ru", RUSSIAN}};
    for (TextFieldKind kind :
         {TextFieldKind::Chromium, TextFieldKind::Qt5, TextFieldKind::Gtk3, TextFieldKind::Sdl2}) {
        for (const auto& [layout, group] : layouts) {
            cases.push_back({kind, layout, group, kind == TextFieldKind::Sdl2 && layout != "ru"});
        }
    }
    cases.push_back({TextFieldKind::Qt6, "us,ru", RUSSIAN});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Layouts, RealProgramsPoolKeys, testing::ValuesIn(pool_cases()),
                         [](const auto& info) {
                             std::string name = name_of(info.param.kind) + "_" + info.param.layout;
                             std::replace(name.begin(), name.end(), ',', '_');
                             return name;
                         });

const std::u32string LATIN_LETTERS = U"abcdefghijklmnopqrstuvwxyz";

// A desktop with a Latin and a Russian group, the Russian one active.
class RussianGroupOfTwo : public ProgramAndField {
  protected:
    explicit RussianGroupOfTwo(const std::u32string& keys) { prepare("us,ru", RUSSIAN, keys); }
};

class RealProgramsLatinLetters : public RussianGroupOfTwo {
  protected:
    RealProgramsLatinLetters() : RussianGroupOfTwo(LATIN_LETTERS) {}
};

// A game reads its keys by scancode: each letter must come as a press of its own key, typed
// as a person does, through the Latin group, which leaves the keymap alone and the Russian
// group active again.
TEST_F(RealProgramsLatinLetters, ReachSdlAsTheirOwnKeysWithTheKeymapUnchanged) {
    TextFieldProgram& text_field = open_field(TextFieldKind::Sdl2);
    std::string group_left;
    for (std::size_t i = 0; i < LATIN_LETTERS.size(); ++i) {
        step(i);
        if (keyboard.locked_group() != RUSSIAN) {
            group_left += utf8_encode(LATIN_LETTERS[i]) + " left group " +
                          std::to_string(keyboard.locked_group() + 1) + "; ";
        }
    }
    expect_field_holds(LATIN_LETTERS);
    EXPECT_EQ(group_left, "") << "the Russian group was not active again after a step";

    std::string wrong_keys;
    for (const auto& [text, key_down] : key_downs_of_texts(text_field.events())) {
        const auto letter = first_scalar(text);
        if (!letter || *letter < U'a' || *letter > U'z') continue;
        const int own = SDL_SCANCODE_A + static_cast<int>(*letter - U'a');
        if (!key_down || key_down->scancode != own) {
            wrong_keys +=
                text + ":" + (key_down ? std::to_string(key_down->scancode) : "none") + " ";
        }
    }
    EXPECT_EQ(wrong_keys, "") << "letters whose key-down was not their own key's scancode "
                                 "(letter:scancode)";

    close_program();
    EXPECT_EQ(keyboard.keymap_changes(), changes_before) << "the keymap changed";
    EXPECT_EQ(keyboard.keymap(), keymap_before);
    EXPECT_EQ(keyboard.locked_group(), RUSSIAN) << "the Russian group is not active after exit";
}

class RealProgramsUsersLayoutSwitch : public RussianGroupOfTwo {
  protected:
    RealProgramsUsersLayoutSwitch() : RussianGroupOfTwo(U"abc") {}
};

// Between steps the user switches to the Latin group and back: the program types into
// whichever group the user has chosen and never leaves another one locked.
TEST_F(RealProgramsUsersLayoutSwitch, IsKeptAcrossSteps) {
    open_field(TextFieldKind::Gtk3);
    step(plate_of(U'a'));
    EXPECT_EQ(keyboard.locked_group(), RUSSIAN) << "after the first step";
    keyboard.lock_group(0);
    std::this_thread::sleep_for(2 * HALF_STEP);
    step(plate_of(U'b'));
    EXPECT_EQ(keyboard.locked_group(), 0u) << "after the user switched to the Latin group";
    keyboard.lock_group(RUSSIAN);
    std::this_thread::sleep_for(2 * HALF_STEP);
    step(plate_of(U'c'));
    EXPECT_EQ(keyboard.locked_group(), RUSSIAN) << "after the user switched back";
    expect_field_holds(U"abc");
    close_program();
    EXPECT_EQ(keyboard.locked_group(), RUSSIAN) << "after exit";
}

// Letters and a sign that the Russian layout lacks, the letters the Greek one too: enough first
// presses that one late keymap change among them shows.
const std::u32string LACKING_FIRST_PRESSES = U"asdfghjk\u00A7";

class RealProgramsLackingCharacters : public ProgramAndField {
  protected:
    RealProgramsLackingCharacters() { prepare("ru", std::nullopt, LACKING_FIRST_PRESSES); }
};

// The first press of each character, at once after start-up and at once after the desktop
// switched to another layout that lacks them too, arrives in a browser.
TEST_F(RealProgramsLackingCharacters, ArriveAtTheirFirstPressAfterStartAndAfterALayoutChange) {
    const std::u32string& keys = LACKING_FIRST_PRESSES;
    ASSERT_EQ(utf8(lacking(keys)), utf8(keys));
    open_field(TextFieldKind::Chromium);
    for (std::size_t i = 0; i < keys.size(); ++i) step(i);
    xvfb.set_keyboard_layout("gr");
    // Newer Greek layouts have the section sign on the AltGr level; none has the Latin letters.
    const std::u32string letters = keys.substr(0, keys.find(U'\u00A7'));
    ASSERT_EQ(utf8(lacking(letters)), utf8(letters)) << "the second layout must lack them too";
    for (std::size_t i = 0; i < keys.size(); ++i) step(i);
    expect_field_holds(keys + keys);
}

class RealProgramsRussianAlone : public ProgramAndField {
  protected:
    RealProgramsRussianAlone() { prepare("ru", std::nullopt, POOL_KEYS); }
};

// Under Russian alone, the pool keys that need a keycode of their own outnumber the keycodes
// the layout leaves empty, so some must be bound at the step: each, stepped twice in turn,
// arrives in a browser every time.
TEST_F(RealProgramsRussianAlone, MoreLackingCharactersThanEmptyKeycodesAllArriveInChromium) {
    const std::u32string missing = lacking(POOL_KEYS);
    ASSERT_GT(missing.size(), empty_before.size())
        << "the characters must outnumber the empty keycodes: '" << utf8(missing) << "'";
    open_field(TextFieldKind::Chromium);
    for (int round = 0; round < 2; ++round) {
        for (char32_t c : missing) step(plate_of(c));
    }
    expect_field_holds(missing + missing);
}

class RealProgramsGermanThirdLevel : public ProgramAndField {
  protected:
    RealProgramsGermanThirdLevel() { prepare("de", std::nullopt, U"@~"); }
};

// '@' and '~' are on the German layout's third level: typed with AltGr, as a person does, they
// need no keycode bound from program start to exit.
TEST_F(RealProgramsGermanThirdLevel, AtAndTildeArriveWithTheKeymapUnchanged) {
    open_field(TextFieldKind::Gtk3);
    for (int round = 0; round < 2; ++round) {
        step(0);
        step(1);
    }
    expect_field_holds(U"@~@~");
    close_program();
    EXPECT_EQ(keyboard.keymap_changes(), changes_before) << "the keymap changed";
    EXPECT_EQ(keyboard.keymap(), keymap_before);
}

// How the program is ended while keys are held.
enum class Ending { CloseWindow, HangUp, Quit };

struct HeldCase {
    std::string layout;
    std::optional<unsigned> group;
    std::u32string keys;
    Ending ending = Ending::CloseWindow;
};

std::string name_of(Ending ending) {
    switch (ending) {
        case Ending::CloseWindow:
            return "window_closed";
        case Ending::HangUp:
            return "SIGHUP";
        case Ending::Quit:
            return "SIGQUIT";
    }
    return "?";
}

void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.layout << " " << name_of(c.ending); }

class RealProgramsKeysHeldAtExit : public ProgramAndField,
                                   public testing::WithParamInterface<HeldCase> {
  protected:
    RealProgramsKeysHeldAtExit() : ProgramAndField(DESKTOP_KEY_REPEAT) {
        prepare(GetParam().layout, GetParam().group, GetParam().keys);
    }
};

// The program ends while plates are held, a shifted, a third-level and a lacking character
// among them: whether its window is closed or the terminal it was started from hangs up,
// afterwards no key or modifier is down, the keymap is the layout's own, no keycode it left
// empty bound any more, and the server repeats the keys it repeated before.
TEST_P(RealProgramsKeysHeldAtExit, LeaveNoKeyDownAndNoKeycodeBound) {
    const auto repeating_before = keyboard.repeating_keys();
    const std::u32string& keys = GetParam().keys;
    open_field(TextFieldKind::Gtk3);
    for (std::size_t i = 0; i < keys.size(); ++i) {
        hold(i, true);
        std::this_thread::sleep_for(HALF_STEP);
    }
    // The first key's repeats may fill the field before the last plate's press went out.
    ASSERT_TRUE(wait_until([&] { return keyboard.keys_down().size() >= keys.size(); },
                           ARRIVAL_TIMEOUT))
        << "every character's key is down; typed: '" << field->text() << "'";
    ASSERT_TRUE(field->wait_for_characters(keys.size(), ARRIVAL_TIMEOUT))
        << "typed: '" << field->text() << "'";

    switch (GetParam().ending) {
        case Ending::CloseWindow:
            probe.request_close(window);
            break;
        case Ending::HangUp:
            ::kill(program->pid(), SIGHUP);
            break;
        case Ending::Quit:
            ::kill(program->pid(), SIGQUIT);
            break;
    }
    EXPECT_EQ(program->wait_for_exit(30s), 0) << program->standard_error();
    EXPECT_EQ(keyboard.keys_down(), std::vector<unsigned>{});
    std::string bound;
    for (unsigned keycode : keymap_before | std::views::keys) {
        if (keymap_before[keycode].empty() && !keyboard.keymap()[keycode].empty()) {
            bound += std::to_string(keycode) + " ";
        }
    }
    EXPECT_EQ(bound, "") << "empty keycodes still bound after exit";
    EXPECT_EQ(keyboard.keymap(), keymap_before);
    EXPECT_EQ(keyboard.repeating_keys(), repeating_before) << "the server's repeat of a key is off";
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, RealProgramsKeysHeldAtExit,
    testing::Values(HeldCase{"de", std::nullopt, U"\"@a"}, HeldCase{"ru", std::nullopt, U"\"a\u00A7"},
                    HeldCase{"us,ru", RUSSIAN, U"a\"\u00A7"},
                    HeldCase{"us,ru", RUSSIAN, U"a\"\u00A7", Ending::HangUp},
                    HeldCase{"de", std::nullopt, U"\"@a", Ending::HangUp},
                    HeldCase{"us,ru", RUSSIAN, U"a\"\u00A7", Ending::Quit}),
    [](const auto& info) {
        std::string name = info.param.layout + "_" + name_of(info.param.ending);
        std::replace(name.begin(), name.end(), ',', '_');
        return name;
    });

}  // namespace
