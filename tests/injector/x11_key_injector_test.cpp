#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "module/key_state_manager.hpp"
#include "platform/key_injector.hpp"
#include "platform/keyboard_layout_x11.hpp"
#include "support/x_key_recorder.hpp"
#include "support/xvfb.hpp"

using namespace std::chrono_literals;

namespace {

constexpr auto EVENT_TIMEOUT = 30s;
constexpr auto QUIET = 200ms;
constexpr unsigned SHIFT_MASK = 1;

bool is_shift(const RecordedKey& key) {
    return key.keysym == XK_Shift_L || key.keysym == XK_Shift_R;
}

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
    explicit InjectorUnderXvfb(const std::string& layout = "")
        : server_({"-r"}), display_(server_.display_name()) {
        if (!layout.empty()) server_.set_keyboard_layout(layout);
        recorder_ = std::make_unique<XKeyRecorder>(server_.display_name());
    }

    // Presses and releases one character; returns the recorder's events for it.
    std::vector<RecordedKey> type(KeyInjector& injector, char32_t character, bool shifted) {
        EXPECT_TRUE(injector.press(character)) << describe(character);
        EXPECT_TRUE(injector.release(character)) << describe(character);
        return recorder_->collect(shifted ? 6 : 2, EVENT_TIMEOUT);
    }

    // The character's own press and release, seen with Shift exactly when the layout needs it.
    void expect_typed(const std::vector<RecordedKey>& events, char32_t character, bool shifted) {
        SCOPED_TRACE(describe(character));
        std::vector<RecordedKey> own;
        std::size_t shift_events = 0;
        for (const RecordedKey& key : events) {
            if (is_shift(key)) {
                ++shift_events;
            } else {
                own.push_back(key);
            }
        }
        ASSERT_EQ(own.size(), 2u);
        EXPECT_TRUE(own[0].pressed);
        EXPECT_FALSE(own[1].pressed);
        for (const RecordedKey& key : own) {
            EXPECT_EQ(key.keysym, keysym_of(character));
            EXPECT_EQ((key.state & SHIFT_MASK) != 0, shifted);
        }
        EXPECT_EQ(shift_events, shifted ? 4u : 0u);
    }

    Xvfb server_;
    ScopedDisplayVariable display_;
    std::unique_ptr<XKeyRecorder> recorder_;
};

struct LayoutCase {
    std::string layout;
    // Pool characters that sit on the Shift level of this layout; the others need no modifier,
    // either on the plain level or on a keycode bound for them.
    std::u32string shifted;
};

void PrintTo(const LayoutCase& layout_case, std::ostream* out) { *out << layout_case.layout; }

class EveryPoolCharacter : public InjectorUnderXvfb,
                           public ::testing::WithParamInterface<LayoutCase> {
  protected:
    EveryPoolCharacter() : InjectorUnderXvfb(GetParam().layout) {}
};

TEST_P(EveryPoolCharacter, ArrivesAsItsKeysymWithShiftOnlyWhereNeeded) {
    auto injector = create_key_injector();
    for (char32_t character : AVAILABLE_KEYS) {
        const bool shifted = GetParam().shifted.find(character) != std::u32string::npos;
        expect_typed(type(*injector, character, shifted), character, shifted);
    }
    EXPECT_TRUE(recorder_->collect_until_quiet(QUIET).empty());
    EXPECT_TRUE(recorder_->keys_down().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, EveryPoolCharacter,
    ::testing::Values(
        // § is missing; ( and ) also sit unshifted on the keypad's parenthesis keys.
        LayoutCase{"us", U"!\"$%&?_:#+*~@"},
        // @ and ~ are on the AltGr level, which the injector does not press.
        LayoutCase{"de", U"!\"\u00A7$%&/=?_:;*"}),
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
                if (!is_shift(key)) own.push_back(key);
            }
            ASSERT_EQ(own.size(), 2u);
            EXPECT_EQ(own[0].keysym, keysym_of(character));
            EXPECT_EQ(own[1].keysym, keysym_of(character));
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

    // Read while the injector shuts down, as a running program would.
    std::thread shutdown([&] { injector.reset(); });
    const auto releases = recorder_->collect(5, EVENT_TIMEOUT);
    shutdown.join();

    std::multiset<unsigned long> released;
    for (const RecordedKey& key : releases) {
        if (!key.pressed && !is_shift(key)) released.insert(key.keysym);
    }
    EXPECT_EQ(released, (std::multiset<unsigned long>{'a', '!', 0xa7}));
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

TEST_F(X11KeyInjector, CharactersWithoutAKeysymAreRefused) {
    auto injector = create_key_injector();
    for (char32_t character : {U'\n', U'\x7f', char32_t{0xD800}, char32_t{0x110000}}) {
        EXPECT_FALSE(injector->press(character)) << describe(character);
    }
    EXPECT_TRUE(recorder_->collect_until_quiet(QUIET).empty());
}

struct ActiveGroupCase {
    std::string layout;
    // The group locked before the injector starts, 0 for the first.
    int group;
};

void PrintTo(const ActiveGroupCase& active, std::ostream* out) {
    *out << active.layout << " group " << active.group + 1;
}

// A desktop typing Russian: the active group has no Latin letters.
class RussianGroupActive : public InjectorUnderXvfb,
                           public ::testing::WithParamInterface<ActiveGroupCase> {
  protected:
    RussianGroupActive() : InjectorUnderXvfb(GetParam().layout) {
        DisplayConnection desktop(XOpenDisplay(server_.display_name().c_str()));
        if (!desktop) throw std::runtime_error("cannot open " + server_.display_name());
        XkbLockGroup(desktop.get(), XkbUseCoreKbd, static_cast<unsigned>(GetParam().group));
        XSync(desktop.get(), False);
    }
};

// More letters than empty keycodes, far quicker than a keycode's linger, each one's events read
// before the next: once every keycode lingers, the one released longest ago is bound again.
TEST_P(RussianGroupActive, TheLatinLettersInQuickSuccessionAllArrive) {
    const auto empty = recorder_->empty_keycodes();
    ASSERT_LT(empty.size(), 26u) << "the letters must outnumber the empty keycodes";
    std::set<unsigned> used;
    {
        auto injector = create_key_injector();
        for (char32_t letter = U'a'; letter <= U'z'; ++letter) {
            const auto events = type(*injector, letter, false);
            expect_typed(events, letter, false);
            for (const RecordedKey& key : events) used.insert(key.keycode);
        }
    }
    EXPECT_EQ(used.size(), empty.size()) << "every empty keycode is lent";
    for (unsigned keycode : empty) {
        EXPECT_TRUE(recorder_->keysyms_of(keycode).empty()) << "keycode " << keycode;
    }
    EXPECT_TRUE(recorder_->keys_down().empty());
}

INSTANTIATE_TEST_SUITE_P(Layouts, RussianGroupActive,
                         ::testing::Values(ActiveGroupCase{"ru", 0}, ActiveGroupCase{"us,ru", 1}),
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
        const auto first = type(*injector, U'a', false);
        expect_typed(first, U'a', false);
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
            const auto events = type(*injector, letter, false);
            expect_typed(events, letter, false);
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
