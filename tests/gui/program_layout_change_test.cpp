#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/program_on_display.hpp"
#include "support/receiver_frames.hpp"
#include "support/x_server_keyboard.hpp"

namespace {

using namespace std::chrono_literals;

// The program on a Russian desktop: the new plate's key, a, is on no key of the layout.
class ProgramOnRussianDesktop : public ProgramWithReceiver {
  protected:
    // The keycodes each layout leaves empty, read before the program can bind any.
    ProgramOnRussianDesktop() {
        for (const std::string layout : {"gr", "ru"}) {
            xvfb.set_keyboard_layout(layout);
            empty_before[layout] = ServerKeyboard(xvfb.display_name()).empty_keycodes();
        }
    }

    std::map<std::string, std::vector<unsigned>> empty_before;

    // Steps on the plate and off again; returns what the recorder saw of it.
    std::vector<RecordedKey> step(XKeyRecorder& keys) {
        receiver.write(make_frame(0x0001, 0x0002, {200, 127, 127, 127, 127, 127, 127, 127}));
        const auto press = keys.next(20s);
        receiver.write(make_frame(0x0001, 0x0002, {127, 127, 127, 127, 127, 127, 127, 127}));
        const auto release = keys.next(20s);
        std::vector<RecordedKey> events;
        for (const auto& key : {press, release}) {
            if (key) events.push_back(*key);
        }
        return events;
    }
};

// The switch to Greek wipes the keycode the program had bound for the letter; a program that
// still took it for bound typed nothing from then on.
TEST_F(ProgramOnRussianDesktop, ALetterArrivesAgainAfterTheDesktopSwitchesLayouts) {
    XKeyRecorder& keys = start_recorder();
    std::set<unsigned> used;
    for (const std::string layout : {"ru", "gr"}) {
        SCOPED_TRACE(layout);
        if (layout != "ru") xvfb.set_keyboard_layout(layout);

        const auto events = step(keys);
        ASSERT_EQ(events.size(), 2u) << program->standard_error();
        EXPECT_TRUE(events[0].pressed);
        EXPECT_FALSE(events[1].pressed);
        for (const RecordedKey& key : events) {
            EXPECT_EQ(key.keysym, static_cast<unsigned long>('a'));
            // Neither layout has the letter: it must come on a keycode the layout left empty.
            const auto& empty = empty_before[layout];
            EXPECT_NE(std::find(empty.begin(), empty.end(), key.keycode), empty.end())
                << "keycode " << key.keycode << " is one the layout uses";
            used.insert(key.keycode);
        }
    }

    probe.request_close(window);
    EXPECT_EQ(program->wait_for_exit(30s), 0) << program->standard_error();
    EXPECT_TRUE(keys.keys_down().empty());
    for (unsigned keycode : used) {
        EXPECT_TRUE(keys.keysyms_of(keycode).empty()) << "keycode " << keycode << " kept";
    }
}

}  // namespace
