/*
 * Tests the merge functions of the plate reader against a hand-built Floor. Each case puts its
 * plates in the list as offline plates, then runs the before actions and drops their events. It
 * then runs its actions and compares both the queued events and the recorded key states. From the
 * cases, a field is active when its reading is above its threshold. A threshold or key change
 * takes effect only at the next frame, at move_steps_to_new_keys, or at release_floor.
 */
#include "module/treadgrid/plate_merge.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

#include "key_event_printing.hpp"
#include "support/test_plates.hpp"

namespace {

// The reader's side of one floor: the plate list, the key state and the queue to the user
// interface. Plates are known from the settings (offline) before their first frame.
struct Floor {
    SensorList sensors;
    Guarded<KeyStateManager> key_state;
    std::pair<KeySender, KeyReceiver> channel = make_key_channel();
    std::atomic<bool> simulation_enabled{true};

    // Throws when no plate has that module id, so a mistyped case fails at once instead of writing
    // to the wrong plate.
    SensorPlate& plate(const std::string& module) {
        for (SensorPlate& candidate : sensors) {
            if (candidate.module_id == module) return candidate;
        }
        throw std::logic_error("no plate " + module);
    }

    std::vector<KeyEvent> drain() {
        std::vector<KeyEvent> events;
        while (auto event = channel.second.try_receive()) events.push_back(*event);
        return events;
    }
};

using Action = std::function<void(Floor&)>;

// A frame of the plate with this reading on field 0, every other field at rest.
Action frame(std::string module, std::uint8_t reading) {
    // Builds a fresh received plate for the module with field 0 set, and merges it into the list
    // as the reader would.
    return [module, reading](Floor& floor) {
        SensorPlate received = make_plate("0001", module);
        received.values[0] = reading;
        merge_received_plate(floor.sensors, received, floor.key_state, floor.channel.first,
                             floor.simulation_enabled);
    };
}

// What the user interface writes into a plate between two frames.
Action threshold(std::string module, std::uint8_t value) {
    // Sets all fields at once, as the user interface does between frames. Nothing is sent until a
    // frame or a keys_moved step follows.
    return [module, value](Floor& floor) { floor.plate(module).thresholds.fill(value); };
}
Action key(std::string module, char32_t value) {
    return [module, value](Floor& floor) { floor.plate(module).keys.fill(value); };
}

void keys_moved(Floor& floor) {
    move_steps_to_new_keys(floor.sensors, floor.key_state, floor.channel.first,
                           floor.simulation_enabled);
}
void link_lost(Floor& floor) {
    release_floor(floor.sensors, floor.key_state, floor.channel.first, floor.simulation_enabled);
}

// Every key listed in key_states must be known to the key state, because the check uses at() and
// throws on an unknown key.
struct MergeCase {
    const char* name;
    // Module ids and keys of the plates the settings know.
    std::vector<std::pair<std::string, char32_t>> plates;
    // Run first; their events are not looked at.
    std::vector<Action> before;
    std::vector<Action> actions;
    std::vector<KeyEvent> events;
    std::map<char32_t, bool> key_states;
};

void PrintTo(const MergeCase& merge_case, std::ostream* out) { *out << merge_case.name; }

class PlateMerge : public testing::TestWithParam<MergeCase> {};

TEST_P(PlateMerge, PressesAndReleasesFollowTheRecordedStateOfEachField) {
    Floor floor;
    for (const auto& [module, plate_key] : GetParam().plates) {
        floor.sensors.push_back(make_plate("0001", module, false, plate_key));
    }
    for (const Action& action : GetParam().before) action(floor);
    // Discards the events of the before actions so that only the actions' events are compared.
    floor.drain();

    for (const Action& action : GetParam().actions) action(floor);

    EXPECT_EQ(floor.drain(), GetParam().events);
    auto state = floor.key_state.lock();
    for (const auto& [expected_key, held] : GetParam().key_states) {
        EXPECT_EQ(state->key_states().at(expected_key), held) << utf8_encode(expected_key);
    }
}

const std::vector<std::pair<std::string, char32_t>> ONE_PLATE = {{"0001", U'a'}};
const KeyEvent PRESS_A = KeyEvent::press(U'a');
const KeyEvent RELEASE_A = KeyEvent::release(U'a');

// Worked cases: a reading of 200 under a new threshold of 250 releases 'a' only once the next
// frame arrives. A reading of 150 under a lowered 140 presses, and a later 130 releases. A step of
// 200 on 'a' changed to 'q' moves to 'q'; a reading of 127 then releases only 'a'. Two plates
// holding 'a' give two releases when the link is lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlateMerge,
    testing::Values(
        MergeCase{"ThresholdRaisedAboveTheReadingReleasesAtTheNextFrame", ONE_PLATE,
                  {frame("0001", 200)}, {threshold("0001", 250), frame("0001", 200)},
                  {RELEASE_A}, {{U'a', false}}},
        MergeCase{"ThresholdRaisedAboveTheReadingWaitsForTheNextFrame", ONE_PLATE,
                  {frame("0001", 200)}, {threshold("0001", 250)}, {}, {{U'a', true}}},
        MergeCase{"ThresholdLoweredUnderTheReadingPressesAtTheNextFrame", ONE_PLATE,
                  {frame("0001", 150)}, {threshold("0001", 140), frame("0001", 150)},
                  {PRESS_A}, {{U'a', true}}},
        MergeCase{"ThresholdLoweredThenTheStepEndsReleasesWhatWasPressed", ONE_PLATE,
                  {frame("0001", 150), threshold("0001", 140), frame("0001", 150)},
                  {frame("0001", 130)}, {RELEASE_A}, {{U'a', false}}},
        MergeCase{"ThresholdRaisedButTheReadingStaysAboveSendsNothing", ONE_PLATE,
                  {frame("0001", 200)}, {threshold("0001", 220), frame("0001", 230)}, {},
                  {{U'a', true}}},
        MergeCase{"KeyChangedWhileActiveMovesTheStepToTheNewKey", ONE_PLATE,
                  {frame("0001", 200)}, {key("0001", U'q'), keys_moved},
                  {RELEASE_A, KeyEvent::press(U'q')}, {{U'a', false}, {U'q', true}}},
        MergeCase{"KeyChangedWhileActiveIsMovedByTheNextFrameToo", ONE_PLATE,
                  {frame("0001", 200)}, {key("0001", U'q'), frame("0001", 200)},
                  {RELEASE_A, KeyEvent::press(U'q')}, {{U'a', false}, {U'q', true}}},
        MergeCase{"KeyChangedWhileActiveThenTheStepEndsReleasesTheOldKeyOnly", ONE_PLATE,
                  {frame("0001", 200)}, {key("0001", U'q'), frame("0001", 127)}, {RELEASE_A},
                  {{U'a', false}, {U'q', false}}},
        MergeCase{"KeyChangedWhileRestingSendsNothing", ONE_PLATE, {frame("0001", 127)},
                  {key("0001", U'q'), keys_moved, frame("0001", 127)}, {},
                  {{U'a', false}, {U'q', false}}},
        MergeCase{"LinkLostWhileTwoPlatesShareAKeyReleasesIt",
                  {{"0001", U'a'}, {"0002", U'a'}},
                  {frame("0001", 200), frame("0002", 200)}, {link_lost},
                  {RELEASE_A, RELEASE_A}, {{U'a', false}}},
        MergeCase{"LinkLostThenAStepStillOnPressesAgain", {{"0001", U'a'}, {"0002", U'a'}},
                  {frame("0001", 200), frame("0002", 200), link_lost},
                  {frame("0001", 200), frame("0002", 127)}, {PRESS_A}, {{U'a', true}}},
        MergeCase{"LinkLostWithNothingHeldSendsNothing", ONE_PLATE, {frame("0001", 127)},
                  {link_lost}, {}, {{U'a', false}}}),
    [](const testing::TestParamInfo<MergeCase>& info) { return info.param.name; });

// With simulation off, nothing is queued, but the key state still moves the step to 'q' and clears
// it when the link is lost.
TEST(PlateMergeWithSimulationOff, KeyStateStillFollowsAMovedStepAndALostLink) {
    Floor floor;
    floor.simulation_enabled = false;
    floor.sensors.push_back(make_plate("0001", "0001", false, U'a'));
    frame("0001", 200)(floor);
    key("0001", U'q')(floor);
    keys_moved(floor);
    EXPECT_TRUE(floor.key_state.lock()->key_states().at(U'q'));
    link_lost(floor);
    EXPECT_FALSE(floor.key_state.lock()->key_states().at(U'q'));
    EXPECT_TRUE(floor.drain().empty());
}

TEST(StepUnderAnOldKey, IsSeenUntilTheReaderMovesIt) {
    Floor floor;
    floor.sensors.push_back(make_plate("0001", "0001", false, U'a'));
    frame("0001", 200)(floor);
    // An active field under its recorded key counts as not moved until the plate's key changes.
    // keys_moved then clears it.
    EXPECT_FALSE(has_step_under_old_key(floor.sensors));
    key("0001", U'q')(floor);
    EXPECT_TRUE(has_step_under_old_key(floor.sensors));
    keys_moved(floor);
    EXPECT_FALSE(has_step_under_old_key(floor.sensors));
}

}  // namespace
