/*
 * Runs the sensor threads from start_sensor_threads against pseudo-terminals. The port finder,
 * opener, sleep, error sink and status callback are replaced by lambdas that log into a shared
 * FakeWorld. A test plugs a terminal by setting the port the finder returns, writes receiver
 * frames into it, then polls the plate list, key state, event channel or log until the expected
 * state appears. A FakeClock drives key repeat, and its reading count shows the reader loop
 * turning. Every test stops the threads through the shared stop flag and waits for them to let go
 * of the FakeWorld.
 */
#include "module/treadgrid/sensor_threads.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "fake_clock.hpp"
#include "key_event_printing.hpp"
#include "support/hex_text.hpp"
#include "support/pty.hpp"
#include "support/receiver_frames.hpp"
#include "support/temporary_directory.hpp"
#include "support/wait_until.hpp"

namespace {

using namespace std::chrono_literals;

// The receiver and module ids written into frames. They appear as "0AB3" and "0042" in plate ids
// and field ids.
constexpr std::uint16_t RECEIVER = 0x0AB3;
constexpr std::uint16_t MODULE = 0x0042;

// What the fake finder, opener, sleep and status callback share with the test. The threads
// hold it through their collaborators, so it outlives the test until they have ended.
struct FakeWorld {
    std::mutex mutex;
    std::optional<std::string> port;
    // "status:true", "status:false", "sleep:500", "sleep:1000", "open:ok", "open:failed", and
    // "error:" followed by a line written for the user.
    std::vector<std::string> log;
    // When set, the status callback throws on a present report. This is how a test makes the
    // reader fail while it holds the plate list.
    std::atomic<bool> fail_status_true{false};

    void record(std::string entry) {
        std::lock_guard lock(mutex);
        log.push_back(std::move(entry));
    }
    // Counts exact matches only, so "sleep:1000" and "sleep:500" are counted apart.
    std::size_t count(const std::string& entry) {
        std::lock_guard lock(mutex);
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), entry));
    }
    std::vector<std::string> statuses() { return entries("status:"); }
    std::vector<std::string> errors() { return entries("error:"); }
    std::vector<std::string> entries(const std::string& prefix) {
        std::lock_guard lock(mutex);
        std::vector<std::string> found;
        for (const std::string& entry : log) {
            if (entry.starts_with(prefix)) found.push_back(entry);
        }
        return found;
    }
};

// A plate as the settings would restore it before any frame: not live, every field on one key,
// default thresholds.
SensorPlate offline_plate(const std::string& receiver_id, const std::string& module_id,
                          char32_t key) {
    SensorPlate plate;
    plate.receiver_id = receiver_id;
    plate.module_id = module_id;
    plate.keys.fill(key);
    plate.thresholds.fill(DEFAULT_THRESHOLD);
    plate.is_live = false;
    return plate;
}

class SensorLink : public testing::Test {
  protected:
    void TearDown() override { stop_threads(); }

    void start() {
        // The members are positional: finder, opener, clock, sleep, error sink, stop flag. Each
        // lambda copies the shared FakeWorld pointer, which is how stop_threads can tell that
        // every thread has ended.
        SensorLinkCollaborators collaborators{
            [world = world](std::uint16_t vendor_id, std::uint16_t product_id) {
                // The reader and the monitor are both expected to search for these ids.
                EXPECT_EQ(vendor_id, 0x0403);
                EXPECT_EQ(product_id, 0x6001);
                std::lock_guard lock(world->mutex);
                return world->port;
            },
            [world = world](const std::string& path) {
                // A real open of the path, so a missing path or a directory fails with this
                // system's own message.
                SerialPort::Opening opening = SerialPort::open(path);
                world->record(std::holds_alternative<SerialPort>(opening) ? "open:ok"
                                                                          : "open:failed");
                return opening;
            },
            clock.function(),
            [world = world](std::chrono::milliseconds pause) {
                world->record("sleep:" + std::to_string(pause.count()));
                // The pause asked for is logged but only 1 ms is slept, so one-second retries do
                // not slow the tests.
                std::this_thread::sleep_for(1ms);
            },
            [world = world](const std::string& line) { world->record("error:" + line); },
            stop,
        };
        auto status_callback =
            std::make_shared<const StatusCallback>([world = world](bool present) {
                world->record(present ? "status:true" : "status:false");
                if (present && world->fail_status_true) {
                    throw std::runtime_error("the repaint request failed");
                }
            });
        start_sensor_threads(std::move(collaborators), key_state, sensors,
                             std::move(status_callback), log_path, simulation, channel.first,
                             keys_reassigned);
        started = true;
    }

    // Every test ends its threads, so none of them outlives the test's pseudo-terminals.
    void stop_threads() {
        if (!started) return;
        stop->store(true);
        // A use count of 1 means only the fixture still holds the FakeWorld. Every lambda copy is
        // gone, so both threads have ended.
        EXPECT_TRUE(wait_until([&] { return world.use_count() == 1; }))
            << "the sensor threads did not end";
        started = false;
    }

    // The start most tests share: the receiver plugged in on a fresh pseudo-terminal and the
    // threads running with it open. A test sets its own state first, then calls this.
    PseudoTerminal& start_with_receiver() {
        // Plugs before starting, so the first search finds the port. Waiting for the first open
        // gives each test a reader that is already reading.
        PseudoTerminal& terminal = new_terminal();
        plug(terminal);
        start();
        wait_for_opens(1);
        return terminal;
    }

    // Pseudo-terminals live until the threads have ended: a reader that opened the path of a
    // freed one could get a pseudo-terminal of another test process under the same name.
    PseudoTerminal& new_terminal() {
        // Owned through unique_ptr, so references handed out stay valid as the vector grows.
        terminals.push_back(std::make_unique<PseudoTerminal>());
        return *terminals.back();
    }

    void plug(const PseudoTerminal& terminal) {
        std::lock_guard lock(world->mutex);
        // The next search by the reader or the monitor finds this path.
        world->port = terminal.slave_path();
    }
    void unplug() {
        std::lock_guard lock(world->mutex);
        world->port.reset();
    }

    void wait_for_opens(std::size_t opens) {
        ASSERT_TRUE(wait_until([&] { return world->count("open:ok") >= opens; }))
            << "the reader did not open the port";
    }
    void wait_for_log(const std::string& entry, std::size_t at_least) {
        ASSERT_TRUE(wait_until([&] { return world->count(entry) >= at_least; }))
            << "no " << at_least << " times " << entry;
    }

    // The open reader reads the clock at least once and at most twice per turn, so six more
    // readings include one whole turn that began after this call.
    void wait_for_reader_turns() {
        std::uint64_t seen = clock.readings();
        ASSERT_TRUE(wait_until([&] { return clock.readings() >= seen + 6; }))
            << "the reader loop stopped turning";
    }

    // A copy taken under the lock, so the caller does not hold the list while it inspects it.
    SensorList plates() { return *sensors->lock(); }

    std::optional<SensorPlate> plate(const std::string& receiver_id, const std::string& module_id) {
        for (const SensorPlate& candidate : plates()) {
            if (candidate.receiver_id == receiver_id && candidate.module_id == module_id) {
                return candidate;
            }
        }
        return std::nullopt;
    }

    bool wait_for_readings(const std::string& module_id, const Readings& readings) {
        return wait_until([&] {
            auto found = plate("0AB3", module_id);
            return found && found->values == readings;
        });
    }

    std::vector<KeyEvent> drain_events() {
        std::vector<KeyEvent> events;
        while (auto event = channel.second.try_receive()) events.push_back(*event);
        return events;
    }

    // The events queued by now; waits one reader turn so that late ones are caught too.
    std::vector<KeyEvent> settled_events() {
        wait_for_reader_turns();
        return drain_events();
    }

    // Every byte the reader has read, in hexadecimal, from its raw-data log.
    std::string logged_hex() {
        // Skips the header line, then joins the text after the first comma of each line, the hex
        // of each read.
        std::ifstream log(*log_path);
        std::string all;
        std::string line;
        std::getline(log, line);
        while (std::getline(log, line)) all += line.substr(line.find(',') + 1);
        return all;
    }

    std::shared_ptr<FakeWorld> world = std::make_shared<FakeWorld>();
    std::optional<std::string> log_path;
    FakeClock clock;
    // Shared with the threads, which end their loops once it is true.
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
    // The key state reads the same fake clock as the repeat, so hold times follow clock.set().
    SharedKeyState key_state = std::make_shared<Guarded<KeyStateManager>>(clock.function());
    SharedSensors sensors = std::make_shared<Guarded<SensorList>>();
    std::shared_ptr<std::atomic<bool>> simulation = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<std::atomic<bool>> keys_reassigned =
        std::make_shared<std::atomic<bool>>(false);
    std::pair<KeySender, KeyReceiver> channel = make_key_channel();
    bool started = false;
    std::vector<std::unique_ptr<PseudoTerminal>> terminals;
};

TEST_F(SensorLink, FramesArriveAsPlatesAndEveryMergeReportsPresence) {
    PseudoTerminal& terminal = start_with_receiver();

    Frame first = make_frame(RECEIVER, MODULE, {200, 0, 0, 0, 0, 0, 0, 1});
    Frame second = make_frame(RECEIVER, 0x0043, {1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<std::uint8_t> both(first.begin(), first.end());
    both.insert(both.end(), second.begin(), second.end());
    // Two frames in one write must both be parsed. The third frame updates the existing plate for
    // 0042 instead of adding one.
    terminal.write(both);
    terminal.write(make_frame(RECEIVER, MODULE, {9, 9, 9, 9, 9, 9, 9, 9}));

    ASSERT_TRUE(wait_for_readings("0042", {9, 9, 9, 9, 9, 9, 9, 9}));
    SensorList list = plates();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].plate_id(), "0AB3_0042");
    EXPECT_TRUE(list[0].is_live);
    // The first new plate gets 'a' and the second 's', the first pool keys no other plate uses.
    EXPECT_EQ(list[0].keys[7], U'a');
    EXPECT_EQ(list[0].thresholds[7], DEFAULT_THRESHOLD);
    EXPECT_EQ(list[1].plate_id(), "0AB3_0043");
    EXPECT_EQ(list[1].keys[0], U's');
    EXPECT_EQ(list[1].values, (Readings{1, 2, 3, 4, 5, 6, 7, 8}));

    // Once from the monitor, then once per merged plate.
    EXPECT_TRUE(wait_until([&] { return world->count("status:true") == 4; }));
    wait_for_reader_turns();
    // After another whole turn the count is still four, so nothing reports twice.
    EXPECT_EQ(world->statuses(), std::vector<std::string>(4, "status:true"));
}

TEST_F(SensorLink, FrameSplitOverTwoWritesArrivesWhole) {
    PseudoTerminal& terminal = start_with_receiver();

    Frame frame = make_frame(RECEIVER, MODULE, {10, 20, 30, 40, 50, 60, 70, 80});
    // Ten bytes are not a whole frame: after a full reader turn no plate has appeared, and the
    // rest completes it.
    terminal.write(std::span(frame).first(10));
    wait_for_reader_turns();
    EXPECT_TRUE(plates().empty());
    terminal.write(std::span(frame).subspan(10));
    EXPECT_TRUE(wait_for_readings("0042", {10, 20, 30, 40, 50, 60, 70, 80}));
}

TEST_F(SensorLink, NewPlatePressesItsKeyOncePerActiveFieldAndIsAppendedLast) {
    // The offline plate takes 'a', so the new plate is given 's'.
    sensors->lock()->push_back(offline_plate("0001", "0001", U'a'));
    PseudoTerminal& terminal = start_with_receiver();

    // Field 0 equals its threshold and is inactive; fields 2 and 5 are above it.
    Readings readings = {180, 0, 181, 100, 0, 255, 0, 0};
    terminal.write(make_frame(RECEIVER, MODULE, readings));
    ASSERT_TRUE(wait_for_readings("0042", readings));

    // Two active fields give two presses of the same key, one per field.
    EXPECT_EQ(settled_events(), (std::vector{KeyEvent::press(U's'), KeyEvent::press(U's')}));
    SensorList list = plates();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_FALSE(list[0].is_live);
    EXPECT_EQ(list[1].plate_id(), "0AB3_0042");
    EXPECT_EQ(list[1].keys,
              (std::array<char32_t, 8>{U's', U's', U's', U's', U's', U's', U's', U's'}));

    auto state = key_state->lock();
    EXPECT_TRUE(state->key_states().at(U's'));
    for (std::size_t field = 0; field < FIELD_COUNT; ++field) {
        std::string id = "s_0AB3_0042_" + std::to_string(field);
        ASSERT_TRUE(state->field_states().contains(id)) << id;
        // Each of the eight field ids is recorded: true for fields 2 and 5, false for the rest.
        EXPECT_EQ(state->field_states().at(id), field == 2 || field == 5) << id;
    }
}

TEST_F(SensorLink, NewPlateGetsTheFirstKeyNoPlateUses) {
    for (char32_t key : {U'a', U's', U'd'}) {
        // std::to_string of a code point gives a distinct numeric module id for each plate.
        sensors->lock()->push_back(offline_plate("0001", std::to_string(key), key));
    }
    PseudoTerminal& terminal = start_with_receiver();
    terminal.write(make_frame(RECEIVER, MODULE, {1, 1, 1, 1, 1, 1, 1, 1}));
    ASSERT_TRUE(wait_for_readings("0042", {1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(plate("0AB3", "0042")->keys[0], U'f');
}

// A restored plate's readings were never recorded: its first frame presses every active field
// and releases none.
TEST_F(SensorLink, RestoredPlateTurnsLiveInPlaceAndPressesItsActiveFields) {
    SensorPlate restored = offline_plate("0AB3", "0042", U'k');
    restored.thresholds[3] = 100;
    // These stored values are not used as earlier readings: the first frame is compared as if no
    // field had been recorded.
    restored.values = {200, 200, 0, 0, 0, 0, 0, 0};
    sensors->lock()->push_back(restored);
    sensors->lock()->push_back(offline_plate("0AB3", "0099", U'z'));
    PseudoTerminal& terminal = start_with_receiver();

    // Field 0 is active, field 1 is not, field 3 is above its own threshold of 100.
    Readings readings = {250, 100, 0, 150, 0, 0, 0, 1};
    terminal.write(make_frame(RECEIVER, MODULE, readings));
    ASSERT_TRUE(wait_for_readings("0042", readings));

    EXPECT_EQ(settled_events(), (std::vector{KeyEvent::press(U'k'), KeyEvent::press(U'k')}));
    SensorList list = plates();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].plate_id(), "0AB3_0042");
    EXPECT_TRUE(list[0].is_live);
    EXPECT_EQ(list[0].keys[0], U'k');
    EXPECT_EQ(list[0].thresholds[3], 100);
    EXPECT_FALSE(list[1].is_live);

    auto state = key_state->lock();
    EXPECT_TRUE(state->field_states().at("k_0AB3_0042_0"));
    // Field 1 at 100 is not above its threshold and was never active, so it gets no entry at all.
    EXPECT_FALSE(state->field_states().contains("k_0AB3_0042_1"));
    EXPECT_TRUE(state->field_states().at("k_0AB3_0042_3"));
}

// Advancing to 2000 ms would repeat the held key if simulation were on. Here the key state follows
// both frames while the channel stays empty.
TEST_F(SensorLink, SimulationOffQueuesNothingWhileTheKeyStateFollows) {
    *simulation = false;
    PseudoTerminal& terminal = start_with_receiver();

    terminal.write(make_frame(RECEIVER, MODULE, {255, 0, 0, 0, 0, 0, 0, 1}));
    ASSERT_TRUE(wait_until([&] { return key_state->lock()->key_states().at(U'a'); }));
    clock.set(2000ms);
    EXPECT_TRUE(settled_events().empty());

    terminal.write(make_frame(RECEIVER, MODULE, {0, 0, 0, 0, 0, 0, 0, 1}));
    ASSERT_TRUE(wait_until([&] { return !key_state->lock()->key_states().at(U'a'); }));
    EXPECT_TRUE(settled_events().empty());
}

// Unplugging is a hang-up of the pseudo-terminal. Half a frame is sent before it and half
// after, so the parser has to survive the reconnection as well. The raw-data log shows when
// the reader has read the first half: a hang-up drops bytes not read yet.
TEST_F(SensorLink, ReaderSurvivesAHundredUnplugsAndReplugs) {
    TemporaryDirectory directory;
    log_path = (directory.path() / "raw.csv").string();
    std::string sent_hex;
    PseudoTerminal* terminal = &start_with_receiver();
    // Odd rounds send 200 on field 0 (press), even rounds 100 (release). Field 1 carries the round
    // number, so each frame's readings differ from the one before.
    auto readings_for = [](int round) {
        return Readings{static_cast<std::uint8_t>(round % 2 == 1 ? 200 : 100),
                        static_cast<std::uint8_t>(round),
                        0,
                        0,
                        0,
                        0,
                        0,
                        50};
    };
    Frame initial = make_frame(RECEIVER, MODULE, readings_for(0));
    terminal->write(initial);
    sent_hex += hex_text(initial);
    ASSERT_TRUE(wait_for_readings("0042", readings_for(0)));

    std::vector<KeyEvent> expected_events;
    for (int round = 1; round <= 100; ++round) {
        Frame frame = make_frame(RECEIVER, MODULE, readings_for(round));
        // The first 9 bytes go to the old terminal. Waiting until the raw log shows them proves
        // they were read before the hang-up could drop them.
        terminal->write(std::span(frame).first(9));
        sent_hex += hex_text(std::span(frame).first(9));
        ASSERT_TRUE(wait_until([&] { return logged_hex() == sent_hex; })) << "round " << round;

        unplug();
        std::size_t searches = world->count("sleep:1000");
        terminal->hang_up();
        // A new "sleep:1000" shows the reader lost the port and found nothing.
        wait_for_log("sleep:1000", searches + 1);

        terminal = &new_terminal();
        plug(*terminal);
        // One open per round, plus the first open from start_with_receiver.
        wait_for_opens(static_cast<std::size_t>(round) + 1);
        terminal->write(std::span(frame).subspan(9));
        sent_hex += hex_text(std::span(frame).subspan(9));
        ASSERT_TRUE(wait_for_readings("0042", readings_for(round))) << "round " << round;
        expected_events.push_back(round % 2 == 1 ? KeyEvent::press(U'a') : KeyEvent::release(U'a'));
    }

    EXPECT_EQ(drain_events(), expected_events);
    EXPECT_EQ(logged_hex(), sent_hex);
    EXPECT_EQ(plates().size(), 1u);
    {
        auto state = key_state->lock();
        EXPECT_FALSE(state->key_states().at(U'a'));
        // One entry per field, so reconnects added no duplicates.
        EXPECT_EQ(state->field_states().size(), FIELD_COUNT);
    }

    // Both threads are still alive: the monitor sees the next unplug and replug (once it has
    // seen the receiver present), the reader the next frame.
    wait_for_log("sleep:500", world->count("sleep:500") + 3);
    // Three more monitor pauses give it time to see the receiver present before the unplug is
    // checked.
    std::size_t absent_reports = world->count("status:false");
    unplug();
    wait_for_log("status:false", absent_reports + 1);
    std::size_t present_reports = world->count("status:true");
    plug(*terminal);
    wait_for_log("status:true", present_reports + 1);
    terminal->write(make_frame(RECEIVER, MODULE, {7, 7, 7, 7, 7, 7, 7, 7}));
    EXPECT_TRUE(wait_for_readings("0042", {7, 7, 7, 7, 7, 7, 7, 7}));
}

TEST_F(SensorLink, ReadErrorSearchesAgainAtOnce) {
    PseudoTerminal* first = &start_with_receiver();

    PseudoTerminal& second = new_terminal();
    plug(second);
    // The finder already returns the second terminal, so the reader opens it again without a
    // one-second pause.
    first->hang_up();
    wait_for_opens(2);
    EXPECT_EQ(world->count("sleep:1000"), 0u);
    second.write(make_frame(RECEIVER, MODULE, {3, 3, 3, 3, 3, 3, 3, 3}));
    EXPECT_TRUE(wait_for_readings("0042", {3, 3, 3, 3, 3, 3, 3, 3}));
}

TEST_F(SensorLink, FailedSearchOrOpenIsRetriedAfterOneSecond) {
    start();
    // With no port, two failed searches pass and the opener is never called.
    wait_for_log("sleep:1000", 2);
    EXPECT_EQ(world->count("open:failed") + world->count("open:ok"), 0u);

    {
        std::lock_guard lock(world->mutex);
        world->port = "/nonexistent/ttyUSB0";
    }
    wait_for_log("open:failed", 3);
    std::lock_guard lock(world->mutex);
    std::vector<std::string> reader_steps;
    for (const std::string& entry : world->log) {
        if (entry == "open:failed" || entry == "sleep:1000") reader_steps.push_back(entry);
    }
    auto first_failure = std::find(reader_steps.begin(), reader_steps.end(), "open:failed");
    for (auto step = first_failure; step != reader_steps.end(); ++step) {
        // From the first failure on, failed opens and one-second sleeps must alternate, one of
        // each per retry.
        EXPECT_EQ(*step, (step - first_failure) % 2 == 0 ? "open:failed" : "sleep:1000");
    }
}

// The open is retried every second without a word each time; the user is told why once, again
// when the reason changes, and again after the port was open in between.
TEST_F(SensorLink, OpenFailureIsWrittenOncePerReasonUntilThePortOpens) {
    TemporaryDirectory directory;
    const std::filesystem::path port = directory.path() / "ttyUSB0";
    // The reason as this system words it.
    const auto open_failure = [&] {
        return "error:" + std::get<std::string>(SerialPort::open(port.string()));
    };
    // Worded while nothing exists at the path; creating a directory there later gives a different
    // reason.
    const std::string missing = open_failure();
    {
        std::lock_guard lock(world->mutex);
        world->port = port.string();
    }
    start();
    wait_for_log("open:failed", 3);
    EXPECT_EQ(world->errors(), std::vector{missing});

    std::filesystem::create_directory(port);
    const std::string directory_line = open_failure();
    ASSERT_NE(directory_line, missing);
    wait_for_log("open:failed", world->count("open:failed") + 3);
    EXPECT_EQ(world->errors(), (std::vector{missing, directory_line}));

    PseudoTerminal& terminal = new_terminal();
    plug(terminal);
    wait_for_opens(1);
    wait_for_reader_turns();
    // A successful open writes no line and removes no earlier one.
    EXPECT_EQ(world->errors(), (std::vector{missing, directory_line}));

    {
        std::lock_guard lock(world->mutex);
        world->port = port.string();
    }
    std::size_t failures = world->count("open:failed");
    terminal.hang_up();
    wait_for_log("open:failed", failures + 3);
    // After the port was open, the same directory reason is written again.
    EXPECT_EQ(world->errors(), (std::vector{missing, directory_line, directory_line}));
}

TEST_F(SensorLink, HeldKeyRepeatsOnlyWhileSimulationIsOn) {
    PseudoTerminal* terminal = &start_with_receiver();
    terminal->write(make_frame(RECEIVER, MODULE, {255, 0, 0, 0, 0, 0, 0, 1}));
    ASSERT_TRUE(wait_until([&] { return channel.second.has_pending(); }));
    // Pressed at 0 ms. The trace below: 400 nothing, 500 repeat, 550 nothing (50 ms gap), 600
    // repeat.
    EXPECT_EQ(settled_events(), std::vector{KeyEvent::press(U'a')});

    const std::vector<KeyEvent> one_press = {KeyEvent::press(U'a')};
    clock.set(400ms);
    EXPECT_TRUE(settled_events().empty()) << "held 400 ms";
    clock.set(500ms);
    EXPECT_EQ(settled_events(), one_press) << "held 500 ms";
    clock.set(550ms);
    EXPECT_TRUE(settled_events().empty()) << "50 ms after the last repeat";
    clock.set(600ms);
    EXPECT_EQ(settled_events(), one_press) << "100 ms after the last repeat";

    *simulation = false;
    // With simulation off, 1000 ms would otherwise repeat. Turning it on repeats at the next turn,
    // because the off checks were not counted.
    clock.set(1000ms);
    EXPECT_TRUE(settled_events().empty()) << "simulation off";
    *simulation = true;
    EXPECT_EQ(settled_events(), one_press) << "simulation switched on again";

    terminal->write(make_frame(RECEIVER, MODULE, {0, 0, 0, 0, 0, 0, 0, 1}));
    ASSERT_TRUE(wait_for_readings("0042", {0, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(settled_events(), std::vector{KeyEvent::release(U'a')});
    clock.set(2000ms);
    // After the release nothing repeats, however long the clock runs.
    EXPECT_TRUE(settled_events().empty()) << "released";
}

TEST_F(SensorLink, LostLinkReleasesTheHeldKeyAtOnceAndTheStepPressesAgainWhenFramesReturn) {
    PseudoTerminal* terminal = &start_with_receiver();
    const Readings step = {255, 0, 0, 0, 0, 0, 0, 1};
    terminal->write(make_frame(RECEIVER, MODULE, step));
    ASSERT_TRUE(wait_until([&] { return channel.second.has_pending(); }));
    EXPECT_EQ(settled_events(), std::vector{KeyEvent::press(U'a')});

    unplug();
    std::size_t searches = world->count("sleep:1000");
    terminal->hang_up();
    wait_for_log("sleep:1000", searches + 1);
    // Losing the link releases the held 'a' at once, before any frame.
    EXPECT_EQ(drain_events(), std::vector{KeyEvent::release(U'a')}) << "link lost";
    EXPECT_FALSE(key_state->lock()->key_states().at(U'a'));
    clock.set(5000ms);
    wait_for_log("sleep:1000", searches + 3);
    EXPECT_TRUE(drain_events().empty()) << "port closed";

    terminal = &new_terminal();
    plug(*terminal);
    wait_for_opens(2);
    EXPECT_TRUE(settled_events().empty()) << "reconnected, no frame yet";
    terminal->write(make_frame(RECEIVER, MODULE, step));
    ASSERT_TRUE(wait_until([&] { return channel.second.has_pending(); }));
    // The key state was cleared when the link was lost, so the same readings press again.
    EXPECT_EQ(settled_events(), std::vector{KeyEvent::press(U'a')}) << "the step is still on";
    EXPECT_TRUE(key_state->lock()->key_states().at(U'a'));
}

// The user interface gave the plate a new key while its field was active: the reader moves the
// step at its next turn, with no frame of the plate.
TEST_F(SensorLink, ReassignedKeyMovesTheHeldStepWithoutAFrame) {
    PseudoTerminal& terminal = start_with_receiver();
    terminal.write(make_frame(RECEIVER, MODULE, {255, 0, 0, 0, 0, 0, 0, 1}));
    ASSERT_TRUE(wait_until([&] { return channel.second.has_pending(); }));
    EXPECT_EQ(settled_events(), std::vector{KeyEvent::press(U'a')});

    sensors->lock()->front().keys.fill(U'q');
    *keys_reassigned = true;
    // The reader clears the flag once it has moved the step.
    ASSERT_TRUE(wait_until([&] { return !keys_reassigned->load(); }));
    EXPECT_EQ(settled_events(), (std::vector{KeyEvent::release(U'a'), KeyEvent::press(U'q')}));
    auto state = key_state->lock();
    EXPECT_FALSE(state->key_states().at(U'a'));
    EXPECT_TRUE(state->key_states().at(U'q'));
}

TEST_F(SensorLink, DeviceMonitorReportsOnlyPresenceChanges) {
    start();
    // Three pauses with no receiver and no report: the monitor does not report absence it has
    // already assumed.
    wait_for_log("sleep:500", 3);
    EXPECT_TRUE(world->statuses().empty());

    PseudoTerminal& terminal = new_terminal();
    plug(terminal);
    ASSERT_TRUE(wait_until([&] { return !world->statuses().empty(); }));
    wait_for_log("sleep:500", world->count("sleep:500") + 3);
    // Three more pauses after the first present report and still one report, so presence is
    // reported only on change.
    EXPECT_EQ(world->statuses(), std::vector<std::string>{"status:true"});

    unplug();
    ASSERT_TRUE(wait_until([&] { return world->statuses().size() == 2; }));
    wait_for_log("sleep:500", world->count("sleep:500") + 3);
    EXPECT_EQ(world->statuses(), (std::vector<std::string>{"status:true", "status:false"}));
}

TEST_F(SensorLink, DeviceMonitorChecksAtOnceWhenItStarts) {
    PseudoTerminal& terminal = new_terminal();
    plug(terminal);
    start();
    wait_for_log("status:true", 1);
    std::lock_guard lock(world->mutex);
    auto report = std::find(world->log.begin(), world->log.end(), "status:true");
    auto first_pause = std::find(world->log.begin(), world->log.end(), "sleep:500");
    // The first report comes before the first pause, so the monitor checks at once instead of
    // waiting 500 ms.
    EXPECT_LT(report, first_pause);
}

// A failure while the reader holds the plate list ends the reader only, with its message on
// standard error, and leaves the list poisoned for its next user.
TEST_F(SensorLink, FatalFailureEndsOnlyTheFailingThread) {
    PseudoTerminal& terminal = start_with_receiver();
    wait_for_log("status:true", 1);

    world->fail_status_true = true;
    testing::internal::CaptureStderr();
    terminal.write(make_frame(RECEIVER, MODULE, {1, 1, 1, 1, 1, 1, 1, 1}));
    // The reader's own reference to the key state goes when the reader has ended.
    bool reader_ended = wait_until([&] { return key_state.use_count() == 1; });
    std::string errors = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(reader_ended);
    EXPECT_NE(errors.find("the repaint request failed"), std::string::npos) << errors;
    // The throw happened while the reader held the plate list, so the next lock throws
    // PoisonedLock.
    EXPECT_THROW(sensors->lock(), PoisonedLock);

    unplug();
    // The monitor still runs and reports the unplug.
    EXPECT_TRUE(wait_until([&] { return world->count("status:false") == 1; }));
}

}  // namespace
