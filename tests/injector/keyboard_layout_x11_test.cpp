// GoogleTest before the X headers, whose None macro would break its own None.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/keys/keyboard_layout_x11.hpp"
#include "support/xvfb.hpp"

namespace {

// The modifiers a person holds for the keysym: none, Shift, the level-three shift (AltGr), both.
enum class Reach { Missing, Plain, Shifted, LevelThree, ShiftedLevelThree };

// One keysym and how it must be reached; Missing means no key of the group may be found for it.
struct KeyCase {
    KeySym keysym;
    Reach reach;
};

// The layout list the server is given and the zero-based group within it; in the us,de cases group
// 1 is the German layout.
struct LayoutCase {
    std::string layout;
    int group;
    std::vector<KeyCase> keys;
};

// GoogleTest prints the parameter with this in failure messages, so a case reads as its layout and
// group.
void PrintTo(const LayoutCase& layout_case, std::ostream* out) {
    *out << layout_case.layout << " group " << layout_case.group;
}

// Unicode keysyms are 0x1000000 plus the code point, so these are U+0444, U+2116 and U+20AC.
constexpr KeySym UNICODE_EF = 0x1000444;
constexpr KeySym UNICODE_NUMERO_SIGN = 0x1002116;
constexpr KeySym UNICODE_EURO_SIGN = 0x10020ac;

// Compares keysyms by the character they type, so XK_Cyrillic_ef and UNICODE_EF count as equal
// because both give U+0444.
std::uint32_t character_of(KeySym keysym) {
    return xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
}

// Labels each key's failures with its keysym in hex through SCOPED_TRACE.
std::string describe(KeySym keysym) {
    char text[32];
    std::snprintf(text, sizeof text, "keysym 0x%lx", static_cast<unsigned long>(keysym));
    return text;
}

// The layouts the injector is tested with, on a private server.
class LayoutUnderXvfb : public ::testing::Test {
  protected:
    // The layout is set before the display opens and is read from it; each failure throws, so no
    // test body runs without a display or layout.
    explicit LayoutUnderXvfb(const std::string& layout) {
        server_.set_keyboard_layout(layout);
        display_.reset(XOpenDisplay(server_.display_name().c_str()));
        if (!display_) throw std::runtime_error("cannot open " + server_.display_name());
        layout_ = read_keyboard_layout(display_.get());
        if (!layout_) throw std::runtime_error("no keyboard layout on " + server_.display_name());
    }

    // What XKB itself types on the key with these modifiers in the group, to check a key found.
    KeySym typed(KeyCode keycode, int group, unsigned modifiers) const {
        // The consumed modifiers are not checked; the keysym starts as NoSymbol and is returned as
        // such if the translation leaves it unset.
        unsigned consumed = 0;
        KeySym keysym = NoSymbol;
        XkbTranslateKeyCode(layout_.get(), keycode, XkbBuildCoreState(modifiers, group), &consumed,
                            &keysym);
        return keysym;
    }

    // Finds the key for a keysym the way the program would: only modifiers the group offers are
    // allowed, and keycodes in excluded are passed over.
    std::optional<LayoutKey> find(KeySym keysym, int group,
                                  const std::vector<unsigned>& excluded = {}) const {
        const ModifierKeys modifiers = find_modifier_keys(layout_.get(), group, {});
        return find_in_layout(layout_.get(), keysym, group, modifiers.available(), excluded);
    }

    // Members are destroyed in reverse order, so the layout and the connection go before the
    // server they belong to.
    Xvfb server_;
    DisplayConnection display_;
    KeyboardLayout layout_;
};

class EveryLayout : public LayoutUnderXvfb, public ::testing::WithParamInterface<LayoutCase> {
  protected:
    // GetParam is usable in the constructor, so each instance starts its own server with the
    // case's layout.
    EveryLayout() : LayoutUnderXvfb(GetParam().layout) {}
};

TEST_P(EveryLayout, KeysymFindsTheKeyThatTypesItWithTheFewestModifiers) {
    const int group = GetParam().group;
    const ModifierKeys modifiers = find_modifier_keys(layout_.get(), group, {});
    for (const KeyCase& key_case : GetParam().keys) {
        SCOPED_TRACE(describe(key_case.keysym));
        const auto key = find(key_case.keysym, group);
        if (key_case.reach == Reach::Missing) {
            EXPECT_FALSE(key);
            continue;
        }
        ASSERT_TRUE(key);
        const bool shift =
            key_case.reach == Reach::Shifted || key_case.reach == Reach::ShiftedLevelThree;
        const bool level_three =
            key_case.reach == Reach::LevelThree || key_case.reach == Reach::ShiftedLevelThree;
        // Shift and the level-three modifier must each be present exactly when the case's reach
        // names them, and no modifier outside those the group offers may be used.
        EXPECT_EQ((key->modifiers & ShiftMask) != 0, shift);
        EXPECT_EQ((key->modifiers & modifiers.level_three_mask) != 0, level_three);
        EXPECT_EQ(key->modifiers & ~modifiers.available(), 0u);
        EXPECT_EQ(key->group, group);
        // XKB's own translation of the found key and modifiers must type the asked-for character,
        // which also holds when a Unicode keysym is found under its old name.
        EXPECT_EQ(character_of(typed(key->keycode, group, key->modifiers)),
                  character_of(key_case.keysym));
        // A lookup on the found keycode alone must agree with the whole-layout search on the
        // modifiers.
        const auto on_key =
            find_on_key(layout_.get(), key->keycode, key_case.keysym, group, modifiers.available());
        ASSERT_TRUE(on_key);
        EXPECT_EQ(on_key->keycode, key->keycode);
        EXPECT_EQ(on_key->modifiers, key->modifiers);
    }
}

// In us the ( is found unshifted on the keypad although Shift+9 also types it; in de the
// level-three keys need the AltGr mask; the two us,de cases show the same keysyms missing in group
// 0 and found in group 1.
INSTANTIATE_TEST_SUITE_P(
    Layouts, EveryLayout,
    ::testing::Values(
        // ( sits shifted on the 9 key and unshifted on the keypad: the unshifted one wins.
        LayoutCase{"us",
                   0,
                   {{XK_a, Reach::Plain},
                    {XK_z, Reach::Plain},
                    {XK_1, Reach::Plain},
                    {XK_exclam, Reach::Shifted},
                    {XK_quotedbl, Reach::Shifted},
                    {XK_at, Reach::Shifted},
                    {XK_parenleft, Reach::Plain},
                    {XK_section, Reach::Missing},
                    {XK_adiaeresis, Reach::Missing}}},
        LayoutCase{"de",
                   0,
                   {{XK_z, Reach::Plain},
                    {XK_minus, Reach::Plain},
                    {XK_adiaeresis, Reach::Plain},
                    {XK_Adiaeresis, Reach::Shifted},
                    {XK_section, Reach::Shifted},
                    {XK_slash, Reach::Shifted},
                    {XK_at, Reach::LevelThree},
                    {XK_asciitilde, Reach::LevelThree},
                    {XK_braceleft, Reach::LevelThree},
                    {UNICODE_EURO_SIGN, Reach::LevelThree},
                    {XK_questiondown, Reach::ShiftedLevelThree}}},
        LayoutCase{"fr",
                   0,
                   {{XK_a, Reach::Plain},
                    {XK_1, Reach::Shifted},
                    {XK_at, Reach::LevelThree},
                    {XK_numbersign, Reach::LevelThree},
                    {XK_section, Reach::Shifted}}},
        // The layouts name these by their old keysyms; the program asks by the Unicode ones.
        LayoutCase{"ru",
                   0,
                   {{XK_a, Reach::Missing},
                    {XK_Cyrillic_ef, Reach::Plain},
                    {UNICODE_EF, Reach::Plain},
                    {UNICODE_NUMERO_SIGN, Reach::Shifted}}},
        // The second group of a two-group layout.
        LayoutCase{
            "us,de",
            0,
            {{XK_a, Reach::Plain}, {XK_section, Reach::Missing}, {XK_adiaeresis, Reach::Missing}}},
        LayoutCase{
            "us,de",
            1,
            {{XK_a, Reach::Plain}, {XK_section, Reach::Shifted}, {XK_adiaeresis, Reach::Plain}}}),
    [](const auto& info) {
        // Commas are not allowed in test names, so us,de group 1 becomes us_de_group1.
        std::string name = info.param.layout + "_group" + std::to_string(info.param.group);
        std::replace(name.begin(), name.end(), ',', '_');
        return name;
    });

class UsLayout : public LayoutUnderXvfb {
  protected:
    UsLayout() : LayoutUnderXvfb("us") {}
};

class UsDeLayout : public LayoutUnderXvfb {
  protected:
    UsDeLayout() : LayoutUnderXvfb("us,de") {}
};

TEST_F(UsDeLayout, TheGroupDecidesWhichKeyTypesALetter) {
    // Group 0 is us and group 1 de, whose z sits on the key us calls y.
    const auto us = find(XK_z, 0);
    const auto de = find(XK_z, 1);
    ASSERT_TRUE(us && de);
    EXPECT_NE(us->keycode, de->keycode) << "z and y change places";
    // Typed in group 1 with no modifiers, the German keycode must give z itself.
    EXPECT_EQ(typed(de->keycode, 1, 0), XK_z);
}

TEST_F(UsLayout, ExcludedKeycodesAreNotTheLayouts) {
    const auto a = find(XK_a, 0);
    ASSERT_TRUE(a);
    // Excluding the keycode found for a leaves no other key that types it.
    EXPECT_FALSE(find(XK_a, 0, {a->keycode}));

    const auto keypad = find(XK_parenleft, 0);
    ASSERT_TRUE(keypad);
    ASSERT_EQ(keypad->modifiers, 0u);
    // Excluding the unshifted keypad key falls back to the 9 key, which needs Shift and types 9
    // without it.
    const auto nine = find(XK_parenleft, 0, {keypad->keycode});
    ASSERT_TRUE(nine);
    EXPECT_EQ(nine->modifiers, static_cast<unsigned>(ShiftMask));
    EXPECT_EQ(typed(nine->keycode, 0, 0), XK_9);
}

TEST_F(UsLayout, UnusedKeycodesAreThoseWithoutKeysymOrModifierHighestFirst) {
    // More than eight free keycodes are needed; the highest one is then given a modifier in the
    // local copy only, while the server still maps it to no keysyms.
    ASSERT_GT(unused_keycodes(layout_.get()).size(), 8u);
    // A custom keymap may give a modifier to a keycode without keysyms: bound, it would act as
    // that modifier.
    const unsigned modifier_keycode = unused_keycodes(layout_.get()).front();
    layout_->map->modmap[modifier_keycode] = Mod4Mask;
    const auto unused = unused_keycodes(layout_.get());
    EXPECT_GT(unused.size(), 8u);
    // Descending order, checked as ascending on the reversed view.
    EXPECT_TRUE(std::is_sorted(unused.rbegin(), unused.rend()));
    int keysyms_per_keycode = 0;
    // Each keycode in the layout's range is checked against the server's own mapping: it is listed
    // exactly when every keysym slot is empty and no modifier is set locally.
    for (int keycode = layout_->min_key_code; keycode <= layout_->max_key_code; ++keycode) {
        KeySym* syms = XGetKeyboardMapping(display_.get(), static_cast<KeyCode>(keycode), 1,
                                           &keysyms_per_keycode);
        ASSERT_NE(syms, nullptr);
        const bool empty = std::all_of(syms, syms + keysyms_per_keycode,
                                       [](KeySym sym) { return sym == NoSymbol; });
        // XGetKeyboardMapping's result must be freed with XFree.
        XFree(syms);
        const bool listed = std::find(unused.begin(), unused.end(), keycode) != unused.end();
        EXPECT_EQ(listed, empty && layout_->map->modmap[keycode] == 0) << "keycode " << keycode;
    }
}

// A new keyboard with fewer keys: keycodes found before the change lie beyond it. Asking the
// server about one raises an error that ends the program.
TEST_F(UsLayout, KeycodesOutsideTheLayoutsRangeAreNeverLookedUp) {
    const auto a = find(XK_a, 0);
    ASSERT_TRUE(a);
    const auto max_key_code = layout_->max_key_code;
    // Shrinks the range to end just below a's keycode, as a smaller keyboard would; every lookup
    // must then decline without asking the server.
    layout_->max_key_code = static_cast<KeyCode>(a->keycode - 1);
    EXPECT_FALSE(keycode_in_range(layout_.get(), a->keycode));
    EXPECT_FALSE(find_on_key(layout_.get(), a->keycode, XK_a, 0, 0));
    EXPECT_FALSE(first_group_has(layout_.get(), a->keycode, XK_a));
    EXPECT_TRUE(server_keysyms(display_.get(), layout_.get(), a->keycode).empty());
    layout_->max_key_code = max_key_code;
    // After the range is restored the same call succeeds, so the earlier false came from the range
    // check.
    EXPECT_TRUE(first_group_has(layout_.get(), a->keycode, XK_a));
}

}  // namespace
