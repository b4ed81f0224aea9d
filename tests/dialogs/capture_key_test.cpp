/*
 * Checks capture_key, which reduces one frame's key presses to a KeyCapture: the key to assign, if
 * any, and whether the dialog is asked to close. The table fixes the rules. Only unmodified digits
 * and ASCII letters are taken, and automatic repeats count. The latest accepted press wins, and a
 * modified press does not displace an earlier key. Escape asks to close without clearing a key
 * already taken. Space, control keys, function and arrow keys, punctuation and non-ASCII
 * characters are ignored.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "ui/key_assignment_modal.hpp"

namespace {

// Logical key codes as the window layer reports them for keys without a character.
constexpr std::int32_t KEY_F1 = 0x4000003A;
constexpr std::int32_t KEY_RIGHT = 0x4000004F;

// The helpers fill KeyDown in field order keycode, repeat, shift, ctrl, alt, each setting a single
// flag.
KeyDown press(std::int32_t keycode) { return KeyDown{keycode}; }
KeyDown repeated(std::int32_t keycode) { return KeyDown{keycode, true}; }
KeyDown with_shift(std::int32_t keycode) { return KeyDown{keycode, false, true}; }
KeyDown with_ctrl(std::int32_t keycode) { return KeyDown{keycode, false, false, true}; }
KeyDown with_alt(std::int32_t keycode) { return KeyDown{keycode, false, false, false, true}; }

struct CaptureCase {
    const char* name;
    std::vector<KeyDown> keys;
    std::optional<char32_t> key;
    bool close_requested;
};

TEST(CaptureKey, TakesUnmodifiedDigitsAndLettersAndClosesOnEscape) {
    // A case that takes a key also asks to close; "escape alone" asks to close with no key, and
    // ignored keys do neither.
    const std::vector<CaptureCase> cases = {
        {"no key pressed", {}, std::nullopt, false},
        {"letter", {press('q')}, U'q', true},
        {"lowest digit", {press('0')}, U'0', true},
        {"highest digit", {press('9')}, U'9', true},
        {"automatic repeat counts", {repeated('k')}, U'k', true},
        {"shift with a", {with_shift('a')}, std::nullopt, false},
        {"ctrl with 5", {with_ctrl('5')}, std::nullopt, false},
        {"alt with x", {with_alt('x')}, std::nullopt, false},
        {"two letters give the later", {press('a'), press('b')}, U'b', true},
        {"escape then letter", {press(KEY_ESCAPE), press('z')}, U'z', true},
        {"letter then escape", {press('z'), press(KEY_ESCAPE)}, U'z', true},
        {"escape alone", {press(KEY_ESCAPE)}, std::nullopt, true},
        {"modified press keeps the earlier key", {press('a'), with_shift('b')}, U'a', true},
        {"space", {press(' ')}, std::nullopt, false},
        {"enter", {press('\r')}, std::nullopt, false},
        {"tab", {press('\t')}, std::nullopt, false},
        {"backspace", {press('\b')}, std::nullopt, false},
        {"delete", {press(127)}, std::nullopt, false},
        {"F1", {press(KEY_F1)}, std::nullopt, false},
        {"arrow", {press(KEY_RIGHT)}, std::nullopt, false},
        {"punctuation", {press(','), press('.'), press('-'), press('#')}, std::nullopt, false},
        {"German sharp s", {press(0xDF)}, std::nullopt, false},
    };
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All presses of a case are passed in one call, as if they came within a single frame.
        const KeyCapture capture = capture_key(c.keys);
        EXPECT_EQ(capture.key, c.key);
        EXPECT_EQ(capture.close_requested, c.close_requested);
    }
}

#ifndef __APPLE__
// Off macOS the Super or Windows key is no command modifier.
TEST(CaptureKey, SuperKeyDoesNotBlockOffMacOS) {
    // Only the sixth flag is set; off macOS the letter must still be taken.
    const std::vector<KeyDown> keys = {KeyDown{'a', false, false, false, false, true}};
    EXPECT_EQ(capture_key(keys).key, U'a');
}
#endif

}  // namespace
