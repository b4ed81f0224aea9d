// GoogleTest before the X headers, whose None macro would break its own None.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/keyboard_layout_x11.hpp"
#include "support/xvfb.hpp"

namespace {

enum class Reach { Missing, Plain, Shifted };

struct KeyCase {
    KeySym keysym;
    Reach reach;
};

struct LayoutCase {
    std::string layout;
    int group;
    std::vector<KeyCase> keys;
};

void PrintTo(const LayoutCase& layout_case, std::ostream* out) {
    *out << layout_case.layout << " group " << layout_case.group;
}

std::string describe(KeySym keysym) {
    char text[32];
    std::snprintf(text, sizeof text, "keysym 0x%lx", static_cast<unsigned long>(keysym));
    return text;
}

// The layouts the injector is tested with, on a private server.
class LayoutUnderXvfb : public ::testing::Test {
  protected:
    explicit LayoutUnderXvfb(const std::string& layout) {
        server_.set_keyboard_layout(layout);
        display_.reset(XOpenDisplay(server_.display_name().c_str()));
        if (!display_) throw std::runtime_error("cannot open " + server_.display_name());
        layout_ = read_keyboard_layout(display_.get());
        if (!layout_) throw std::runtime_error("no keyboard layout on " + server_.display_name());
    }

    // What the server itself says the key types at that level, to check a keycode found.
    KeySym keysym_at(KeyCode keycode, int group, bool shift) const {
        return XkbKeycodeToKeysym(display_.get(), keycode, group, shift ? 1 : 0);
    }

    Xvfb server_;
    DisplayConnection display_;
    KeyboardLayout layout_;
};

class EveryLayout : public LayoutUnderXvfb, public ::testing::WithParamInterface<LayoutCase> {
  protected:
    EveryLayout() : LayoutUnderXvfb(GetParam().layout) {}
};

TEST_P(EveryLayout, KeysymFindsTheKeyThatTypesItWithShiftOnlyWhereNeeded) {
    for (const KeyCase& key_case : GetParam().keys) {
        SCOPED_TRACE(describe(key_case.keysym));
        const auto key = find_in_layout(layout_.get(), key_case.keysym, GetParam().group, {});
        if (key_case.reach == Reach::Missing) {
            EXPECT_FALSE(key);
            continue;
        }
        ASSERT_TRUE(key);
        EXPECT_EQ(key->shift, key_case.reach == Reach::Shifted);
        EXPECT_EQ(keysym_at(key->keycode, GetParam().group, key->shift), key_case.keysym);
        const auto on_key =
            find_on_key(layout_.get(), key->keycode, key_case.keysym, GetParam().group);
        ASSERT_TRUE(on_key);
        EXPECT_EQ(on_key->keycode, key->keycode);
        EXPECT_EQ(on_key->shift, key->shift);
    }
}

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
        // @ and ~ are on the AltGr level, which counts as missing.
        LayoutCase{"de",
                   0,
                   {{XK_z, Reach::Plain},
                    {XK_minus, Reach::Plain},
                    {XK_adiaeresis, Reach::Plain},
                    {XK_Adiaeresis, Reach::Shifted},
                    {XK_section, Reach::Shifted},
                    {XK_slash, Reach::Shifted},
                    {XK_at, Reach::Missing},
                    {XK_asciitilde, Reach::Missing}}},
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
    const auto us = find_in_layout(layout_.get(), XK_z, 0, {});
    const auto de = find_in_layout(layout_.get(), XK_z, 1, {});
    ASSERT_TRUE(us && de);
    EXPECT_NE(us->keycode, de->keycode) << "z and y change places";
    EXPECT_EQ(keysym_at(de->keycode, 1, false), XK_z);
}

TEST_F(UsLayout, ExcludedKeycodesAreNotTheLayouts) {
    const auto a = find_in_layout(layout_.get(), XK_a, 0, {});
    ASSERT_TRUE(a);
    EXPECT_FALSE(find_in_layout(layout_.get(), XK_a, 0, {a->keycode}));

    const auto keypad = find_in_layout(layout_.get(), XK_parenleft, 0, {});
    ASSERT_TRUE(keypad);
    ASSERT_FALSE(keypad->shift);
    const auto nine = find_in_layout(layout_.get(), XK_parenleft, 0, {keypad->keycode});
    ASSERT_TRUE(nine);
    EXPECT_TRUE(nine->shift);
    EXPECT_EQ(keysym_at(nine->keycode, 0, false), XK_9);
}

TEST_F(UsLayout, UnusedKeycodesAreEveryKeycodeWithoutKeysymHighestFirst) {
    const auto unused = unused_keycodes(layout_.get());
    EXPECT_GT(unused.size(), 8u);
    EXPECT_TRUE(std::is_sorted(unused.rbegin(), unused.rend()));
    int keysyms_per_keycode = 0;
    for (int keycode = layout_->min_key_code; keycode <= layout_->max_key_code; ++keycode) {
        KeySym* syms = XGetKeyboardMapping(display_.get(), static_cast<KeyCode>(keycode), 1,
                                           &keysyms_per_keycode);
        ASSERT_NE(syms, nullptr);
        const bool empty = std::all_of(syms, syms + keysyms_per_keycode,
                                       [](KeySym sym) { return sym == NoSymbol; });
        XFree(syms);
        const bool listed = std::find(unused.begin(), unused.end(), keycode) != unused.end();
        EXPECT_EQ(listed, empty) << "keycode " << keycode;
    }
}

}  // namespace
