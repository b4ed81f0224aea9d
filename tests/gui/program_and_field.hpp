#pragma once
// The real program with a floor of plates from its settings file, and a real program's text
// field holding the focus: what the tests of keys arriving in real programs share.

#include <gtest/gtest.h>

#include <SDL_scancode.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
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

using namespace std::chrono_literals;

inline constexpr std::uint16_t RECEIVER = 0x0001;
inline constexpr std::uint8_t THRESHOLD = 150;
// A walking pace: a step every 0.3 s, half of it on the plate.
inline constexpr auto HALF_STEP = 150ms;
// How long the last characters may take to show once the steps are over.
inline constexpr auto ARRIVAL_TIMEOUT = 5s;
inline constexpr unsigned RUSSIAN = 1;
// An X server that repeats held keys as desktops do: after 300 ms, ten times a second.
inline const std::vector<std::string> DESKTOP_KEY_REPEAT = {"-ardelay", "300", "-arinterval",
                                                            "100"};

inline const std::u32string POOL_KEYS(AVAILABLE_KEYS.begin(), AVAILABLE_KEYS.end());

inline std::string utf8(const std::u32string& text) {
    std::string bytes;
    for (char32_t c : text) bytes += utf8_encode(c);
    return bytes;
}

inline std::string plate_id(std::uint16_t module) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string id = "0001_";
    for (int shift = 12; shift >= 0; shift -= 4) id += DIGITS[(module >> shift) & 0xF];
    return id;
}

// The settings file of a floor whose plate n (modules 1, 2, ...) carries keys[n - 1].
inline std::string settings_for(const std::u32string& keys) {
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
inline unsigned long keysym_of(char32_t c) {
    return c < 0x100 ? static_cast<unsigned long>(c) : 0x1000000UL + c;
}

// The keycodes that carry the character in the keymap, on any group or level, by its Unicode
// keysym or the layout's older one (Cyrillic_ef).
inline std::set<unsigned> own_keycodes(const std::map<unsigned, std::vector<unsigned long>>& keymap,
                                       char32_t c) {
    std::set<unsigned> own;
    for (const auto& [keycode, syms] : keymap) {
        for (unsigned long sym : syms) {
            if (sym == keysym_of(c) ||
                (sym != 0 && xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(sym)) == c)) {
                own.insert(keycode);
            }
        }
    }
    return own;
}

// The characters of `keys` that no keycode of the keymap carries, on any group or level.
// The keycodes the layout leaves empty are skipped: the program may have bound some already.
inline std::u32string missing_from(const std::map<unsigned, std::vector<unsigned long>>& keymap,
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
inline std::string arrival_summary(const std::u32string& expected, const std::u32string& got) {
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

inline bool is_modifier(int scancode) {
    return (scancode >= SDL_SCANCODE_LCTRL && scancode <= SDL_SCANCODE_RGUI) ||
           scancode == SDL_SCANCODE_MODE;
}

// For each text event, the last key-down of a key that is no modifier since the text before
// it: what a game that reads key events sees of the character. None when there was none.
inline std::vector<std::pair<std::string, std::optional<FieldEvent>>> key_downs_of_texts(
    const std::vector<FieldEvent>& events) {
    std::vector<std::pair<std::string, std::optional<FieldEvent>>> texts;
    std::optional<FieldEvent> key_down;
    for (const FieldEvent& event : events) {
        if (event.kind == FieldEvent::Kind::KeyDown && !is_modifier(event.scancode)) {
            key_down = event;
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
    explicit ProgramAndField(const std::vector<std::string>& server_args = {"-r"})
        : ProgramWithReceiver(server_args) {}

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

    // Puts the plate of keys[index] down, or lifts it.
    void hold(std::size_t index, bool down) {
        const std::uint8_t reading = down ? 200 : 127;
        receiver.write(make_frame(RECEIVER, static_cast<std::uint16_t>(index + 1),
                                  {reading, 127, 127, 127, 127, 127, 127, 127}));
    }

    ServerKeyboard keyboard{xvfb.display_name()};
    std::map<unsigned, std::vector<unsigned long>> keymap_before;
    std::vector<unsigned> empty_before;
    int changes_before = 0;
    std::optional<TextFieldProgram> field;

  private:
    std::u32string keys_;
};

