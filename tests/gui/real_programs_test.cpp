#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <SDL_scancode.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <optional>
#include <ranges>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "module/key_state_manager.hpp"
#include "support/program_on_display.hpp"
#include "support/receiver_frames.hpp"
#include "support/text_field_program.hpp"
#include "support/x_server_keyboard.hpp"
#include "text/utf8.hpp"

namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t RECEIVER = 0x0001;
constexpr std::uint8_t THRESHOLD = 150;
// A walking pace: a step every 0.3 s, half of it on the plate.
constexpr auto HALF_STEP = 150ms;
// How long the last characters may take to show once the steps are over.
constexpr auto ARRIVAL_TIMEOUT = 5s;
constexpr unsigned RUSSIAN = 1;

const std::u32string POOL_KEYS(AVAILABLE_KEYS.begin(), AVAILABLE_KEYS.end());

std::string utf8(const std::u32string& text) {
    std::string bytes;
    for (char32_t c : text) bytes += utf8_encode(c);
    return bytes;
}

std::string plate_id(std::uint16_t module) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string id = "0001_";
    for (int shift = 12; shift >= 0; shift -= 4) id += DIGITS[(module >> shift) & 0xF];
    return id;
}

// The settings file of a floor whose plate n (modules 1, 2, ...) carries keys[n - 1].
std::string settings_for(const std::u32string& keys) {
    std::string thresholds;
    std::string assignments;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::string id = plate_id(static_cast<std::uint16_t>(i + 1));
        const std::string separator = i == 0 ? "" : ", ";
        thresholds += separator + "\"" + id + "\": " + std::to_string(THRESHOLD);
        std::string key = utf8_encode(keys[i]);
        if (key == "\"" || key == "\\") key = "\\" + key;
        assignments += separator + "\"" + id + "\": \"" + key + "\"";
    }
    return "{\"thresholds\": {" + thresholds + "}, \"key_assignments\": {" + assignments +
           "}, \"language\": \"English\"}";
}

// The keysym a character has on a key, as X names it.
unsigned long keysym_of(char32_t c) {
    return c < 0x100 ? static_cast<unsigned long>(c) : 0x1000000UL + c;
}

// The characters of `keys` that no keycode of the keymap carries, on any group or level.
// The keycodes the layout leaves empty are skipped: the program may have bound some already.
std::u32string missing_from(const std::map<unsigned, std::vector<unsigned long>>& keymap,
                            const std::u32string& keys, const std::vector<unsigned>& empty) {
    std::set<unsigned long> present;
    for (const auto& [keycode, syms] : keymap) {
        if (std::find(empty.begin(), empty.end(), keycode) != empty.end()) continue;
        present.insert(syms.begin(), syms.end());
    }
    std::u32string missing;
    for (char32_t c : keys) {
        if (!present.contains(keysym_of(c))) missing.push_back(c);
    }
    return missing;
}

// How many of the expected characters arrived in order (the longest common subsequence), and
// those of them that did not: lost, or typed as something else.
std::string arrival_summary(const std::u32string& expected, const std::u32string& got) {
    std::vector<std::vector<int>> length(expected.size() + 1, std::vector<int>(got.size() + 1));
    for (std::size_t i = expected.size(); i-- > 0;) {
        for (std::size_t j = got.size(); j-- > 0;) {
            length[i][j] = expected[i] == got[j] ? length[i + 1][j + 1] + 1
                                                 : std::max(length[i + 1][j], length[i][j + 1]);
        }
    }
    std::u32string not_arrived;
    for (std::size_t i = 0, j = 0; i < expected.size();) {
        if (j < got.size() && expected[i] == got[j]) {
            ++i;
            ++j;
        } else if (j < got.size() && length[i][j + 1] >= length[i + 1][j]) {
            ++j;
        } else {
            not_arrived.push_back(expected[i++]);
        }
    }
    return std::to_string(length[0][0]) + "/" + std::to_string(expected.size()) +
           " arrived in order; missing or wrong: '" + utf8(not_arrived) + "'\n  expected '" +
           utf8(expected) + "'\n  got      '" + utf8(got) + "'";
}

bool is_modifier(int scancode) {
    return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) ||
           scancode == SDL_SCANCODE_MODE;
}

// For each text event, the last key-down of a key that is no modifier since the text before
// it: what a game that reads key events sees of the character. None when there was none.
std::vector<std::pair<std::string, std::optional<int>>> key_downs_of_texts(
    const std::vector<FieldEvent>& events) {
    std::vector<std::pair<std::string, std::optional<int>>> texts;
    std::optional<int> key_down;
    for (const FieldEvent& event : events) {
        if (event.kind == FieldEvent::Kind::KeyDown && !is_modifier(event.scancode)) {
            key_down = event.scancode;
        } else if (event.kind == FieldEvent::Kind::Text) {
            texts.emplace_back(event.text, key_down);
            key_down.reset();
        }
    }
    return texts;
}

// The real program with a floor of plates from its settings file, on a desktop of the given
// layout, and a real program's text field holding the focus.
class ProgramAndField : public ProgramWithReceiver {
  protected:
    // Before SetUp: the layout (and a locked group) the desktop has when the program starts,
    // and the plates' keys.
    void prepare(const std::string& layout, std::optional<unsigned> group,
                 const std::u32string& keys) {
        xvfb.set_keyboard_layout(layout);
        if (group) keyboard.lock_group(*group);
        keys_ = keys;
        std::ofstream(settings()) << settings_for(keys);
        keymap_before = keyboard.keymap();
        empty_before = keyboard.empty_keycodes();
        changes_before = keyboard.keymap_changes();
    }

    // The keys a layout lacks, whatever the program bound already.
    std::u32string lacking(const std::u32string& keys) {
        return missing_from(keyboard.keymap(), keys, empty_before);
    }

    TextFieldProgram& open_field(TextFieldKind kind) {
        // The program's window takes the focus once shown; the field takes it after that.
        EXPECT_TRUE(wait_until([&] { return probe.input_focus() == window; }, 60s))
            << "the program's window never took the focus";
        field.emplace(kind, xvfb.display_name(), probe);
        return *field;
    }

    // Steps on the plate of keys[index] and off again.
    void step(std::size_t index) {
        const auto module = static_cast<std::uint16_t>(index + 1);
        receiver.write(make_frame(RECEIVER, module, {200, 127, 127, 127, 127, 127, 127, 127}));
        std::this_thread::sleep_for(HALF_STEP);
        receiver.write(make_frame(RECEIVER, module, {127, 127, 127, 127, 127, 127, 127, 127}));
        std::this_thread::sleep_for(HALF_STEP);
    }

    // The index of a key's plate.
    std::size_t plate_of(char32_t key) const { return keys_.find(key); }

    // Waits for the characters and reports, when they differ, what arrived.
    void expect_field_holds(const std::u32string& expected) {
        field->wait_for_characters(expected.size(), ARRIVAL_TIMEOUT);
        // Time for one more than expected to show.
        std::this_thread::sleep_for(300ms);
        const std::u32string got = field->characters();
        EXPECT_EQ(utf8(got), utf8(expected))
            << name_of(field->kind()) << ": " << arrival_summary(expected, got) << "\n"
            << "the program:\n"
            << program->standard_error();
    }

    void close_program() {
        probe.request_close(window);
        EXPECT_EQ(program->wait_for_exit(30s), 0) << program->standard_error();
    }

    ServerKeyboard keyboard{xvfb.display_name()};
    std::map<unsigned, std::vector<unsigned long>> keymap_before;
    std::vector<unsigned> empty_before;
    int changes_before = 0;
    std::optional<TextFieldProgram> field;

  private:
    std::u32string keys_;
};

struct PoolCase {
    TextFieldKind kind;
    std::string layout;
    std::optional<unsigned> group;
    // Whether each step must reach the program as a key-down too (SDL's, what games read).
    bool key_downs = false;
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
// order; with key-downs asked for, every character came with a key-down of a key of its own.
TEST_P(RealProgramsPoolKeys, EveryKeyArrivesOnceInOrder) {
    TextFieldProgram& text_field = open_field(GetParam().kind);
    for (std::size_t i = 0; i < POOL_KEYS.size(); ++i) step(i);
    expect_field_holds(POOL_KEYS);
    if (GetParam().key_downs) {
        std::string without;
        for (const auto& [text, key_down] : key_downs_of_texts(text_field.events())) {
            if (!key_down) without += text;
        }
        EXPECT_EQ(without, "") << "characters that came as text alone, with no key-down";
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
            const bool key_downs =
                kind == TextFieldKind::Sdl2 && (layout == "us" || layout == "de" || group);
            cases.push_back({kind, layout, group, key_downs});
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
        if (key_down != own) {
            wrong_keys += text + ":" + (key_down ? std::to_string(*key_down) : "none") + " ";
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

struct HeldCase {
    std::string layout;
    std::optional<unsigned> group;
    std::u32string keys;
};

void PrintTo(const HeldCase& c, std::ostream* out) { *out << c.layout; }

class RealProgramsKeysHeldAtExit : public ProgramAndField,
                                   public testing::WithParamInterface<HeldCase> {
  protected:
    RealProgramsKeysHeldAtExit() { prepare(GetParam().layout, GetParam().group, GetParam().keys); }
};

// The program ends while plates are held, a shifted, a third-level and a lacking character
// among them: afterwards no key or modifier is down and the keymap is the layout's own, no
// keycode it left empty bound any more.
TEST_P(RealProgramsKeysHeldAtExit, LeaveNoKeyDownAndNoKeycodeBound) {
    open_field(TextFieldKind::Gtk3);
    for (std::size_t i = 0; i < GetParam().keys.size(); ++i) {
        receiver.write(make_frame(RECEIVER, static_cast<std::uint16_t>(i + 1),
                                  {200, 127, 127, 127, 127, 127, 127, 127}));
        std::this_thread::sleep_for(HALF_STEP);
    }
    ASSERT_TRUE(field->wait_for_characters(1, ARRIVAL_TIMEOUT)) << "nothing was typed";
    close_program();
    EXPECT_EQ(keyboard.keys_down(), std::vector<unsigned>{});
    std::string bound;
    for (unsigned keycode : keymap_before | std::views::keys) {
        if (keymap_before[keycode].empty() && !keyboard.keymap()[keycode].empty()) {
            bound += std::to_string(keycode) + " ";
        }
    }
    EXPECT_EQ(bound, "") << "empty keycodes still bound after exit";
    EXPECT_EQ(keyboard.keymap(), keymap_before);
}

INSTANTIATE_TEST_SUITE_P(Layouts, RealProgramsKeysHeldAtExit,
                         testing::Values(HeldCase{"de", std::nullopt, U"\"@a"},
                                         HeldCase{"ru", std::nullopt, U"\"a\u00A7"},
                                         HeldCase{"us,ru", RUSSIAN, U"a\"\u00A7"}),
                         [](const auto& info) {
                             std::string name = info.param.layout;
                             std::replace(name.begin(), name.end(), ',', '_');
                             return name;
                         });

}  // namespace
