#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/program_on_display.hpp"
#include "support/receiver_frames.hpp"
#include "support/wait_until.hpp"

namespace {

using namespace std::chrono_literals;

TEST(Program, OpensItsWindowAndEndsWithZeroWhenClosed) {
    Xvfb xvfb;
    TemporaryDirectory folder;
    ChildProcess program(program_options(folder, xvfb.display_name()));
    XWindowProbe probe(xvfb.display_name());

    auto window = wait_for_program_window(probe, program, PROGRAM_TITLE, 90s);
    ASSERT_TRUE(window) << report_on(program, probe);
    EXPECT_EQ(probe.size_of(*window), std::make_pair(800, 600));

    probe.request_close(*window);
    EXPECT_EQ(program.wait_for_exit(30s), 0) << program.standard_error();
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "treadgrid_config.json"));
}

TEST(Program, WithoutDisplayReportsTheWindowErrorAndEndsWithOne) {
    TemporaryDirectory folder;
    ChildProcess program(program_options(folder, std::nullopt));
    EXPECT_EQ(program.wait_for_exit(30s), 1);
    // Window-system libraries may write lines of their own before it.
    const std::string errors = "\n" + program.standard_error();
    EXPECT_NE(errors.find("\nError: "), std::string::npos) << errors;
}

TEST(Program, WithoutKeyInjectionEndsWithFatalStatus) {
    Xvfb xvfb({"-extension", "XTEST"});
    TemporaryDirectory folder;
    ChildProcess program(program_options(folder, xvfb.display_name()));
    XWindowProbe probe(xvfb.display_name());
    const auto status = program.wait_for_exit(30s);
    ASSERT_TRUE(status) << report_on(program, probe);
    EXPECT_EQ(*status, 101);
    EXPECT_NE(program.standard_error().find("keyboard injector"), std::string::npos)
        << program.standard_error();
}

bool machine_has_id() {
    for (const char* path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        if (!read_text(path).empty()) return true;
    }
    return false;
}

// The bus library starts its helper only on a machine with an id, and a fresh minimal system
// has none: the program then runs in a private mount namespace that has one.
std::vector<std::string> with_machine_id(std::vector<std::string> args) {
    std::vector<std::string> wrapped = {
        "/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
        "mount -t tmpfs tmpfs /var/lib && mkdir /var/lib/dbus && "
        "echo 5f1d2ba37c0e4a6b9d8e7f6a5b4c3d2e > /var/lib/dbus/machine-id && exec \"$@\"",
        "sh"};
    wrapped.insert(wrapped.end(), args.begin(), args.end());
    return wrapped;
}

std::optional<std::string> why_no_private_mount_namespace() {
    TemporaryDirectory folder;
    ChildProcess probe({.args = with_machine_id({"/bin/true"}),
                        .environment = {},
                        .working_directory = folder.path()});
    if (probe.wait_for_exit(30s) == 0) return std::nullopt;
    return probe.standard_error();
}

// Without a session bus the bus library starts its helper program to look for one. Forked
// while the sensor threads ran, the child could hang on a lock they held, and the window
// never came.
TEST(Program, StartsTheSessionBusHelperBeforeAnyOtherThread) {
    const bool has_id = machine_has_id();
    if (!has_id) {
        if (const auto why = why_no_private_mount_namespace()) {
            GTEST_SKIP() << "this machine has no machine id, so the bus library starts no helper, "
                            "and a private mount namespace to give the program one failed: "
                         << *why;
        }
    }
    Xvfb xvfb;
    TemporaryDirectory folder;
    const auto helpers = folder.path() / "bin";
    std::filesystem::create_directories(helpers);
    const auto threads_seen = folder.path() / "threads_at_helper_start";
    {
        std::ofstream helper(helpers / "dbus-launch");
        helper << "#!/bin/sh\nls /proc/$PPID/task | wc -l >> '" << threads_seen.string()
               << "'\nexit 1\n";
    }
    std::filesystem::permissions(helpers / "dbus-launch", std::filesystem::perms::owner_all);
    auto options = program_options(folder, xvfb.display_name());
    options.environment["PATH"] = helpers.string() + ":" + std::getenv("PATH");
    options.environment["DBUS_SESSION_BUS_ADDRESS"] = std::nullopt;
    options.environment["XDG_RUNTIME_DIR"] = std::nullopt;
    if (!has_id) options.args = with_machine_id(options.args);
    ChildProcess program(options);
    XWindowProbe probe(xvfb.display_name());

    auto window = wait_for_program_window(probe, program, PROGRAM_TITLE, 90s);
    ASSERT_TRUE(window) << report_on(program, probe);
    probe.request_close(*window);
    EXPECT_EQ(program.wait_for_exit(30s), 0) << program.standard_error();
    // Once, with the program's main thread alone.
    EXPECT_EQ(read_text(threads_seen), "1\n");
}

using ProgramOnFloor = ProgramWithReceiver;

TEST_F(ProgramOnFloor, StepOnNewPlateTypesItsKeyAndSavesThePlate) {
    XKeyRecorder& keys = start_recorder();
    receiver.write(make_frame(0x0001, 0x0002, {200, 127, 127, 127, 127, 127, 127, 127}));
    auto press = keys.next(20s);
    ASSERT_TRUE(press);
    EXPECT_TRUE(press->pressed);
    EXPECT_EQ(press->keysym, static_cast<unsigned long>('a'));

    receiver.write(make_frame(0x0001, 0x0002, {127, 127, 127, 127, 127, 127, 127, 127}));
    auto release = keys.next(20s);
    ASSERT_TRUE(release);
    EXPECT_FALSE(release->pressed);
    EXPECT_EQ(release->keysym, static_cast<unsigned long>('a'));

    ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(settings()); }));
    EXPECT_NE(read_text(settings()).find("\"0001_0002\": \"a\""), std::string::npos)
        << read_text(settings());
    EXPECT_NE(program->standard_output().find("Key 'a' state changed: false -> true"),
              std::string::npos);
}

TEST_F(ProgramOnFloor, ClosingWhileAKeyIsHeldLeavesNoKeyDown) {
    XKeyRecorder& keys = start_recorder();
    receiver.write(make_frame(0x0001, 0x0002, {200, 127, 127, 127, 127, 127, 127, 127}));
    auto press = keys.next(20s);
    ASSERT_TRUE(press && press->pressed);
    EXPECT_FALSE(keys.keys_down().empty());

    probe.request_close(window);
    EXPECT_EQ(program->wait_for_exit(30s), 0) << program->standard_error();
    EXPECT_TRUE(keys.keys_down().empty());
}

TEST_F(ProgramOnFloor, TableShowsTheStreamedPlatesWithTheActiveRowMarked) {
    receiver.write(make_frame(0x0002, 0x0001, {127, 127, 127, 127, 127, 127, 127, 127}));
    receiver.write(make_frame(0x0001, 0x0002, {150, 127, 127, 127, 127, 127, 127, 127}));
    receiver.write(make_frame(0x0001, 0x0001, {127, 127, 127, 240, 127, 127, 127, 127}));
    ASSERT_TRUE(wait_until([&] {
        const std::string text = read_text(settings());
        return text.find("0001_0001") != std::string::npos &&
               text.find("0001_0002") != std::string::npos &&
               text.find("0002_0001") != std::string::npos;
    })) << read_text(settings());

    const auto shot = screenshot_file("table_page");
    EXPECT_TRUE(wait_until([&] {
        probe.screenshot(window, shot);
        return std::filesystem::file_size(shot) > 5000u;
    }));
}

}  // namespace

namespace {

struct StartScreenCase {
    const char* name;
    const char* lang;
};

class StartScreen : public testing::TestWithParam<StartScreenCase> {};

TEST_P(StartScreen, ShowsLogoTextAndReceiverPictureWithoutReceiver) {
    Xvfb xvfb;
    TemporaryDirectory folder;
    auto options = program_options(folder, xvfb.display_name());
    options.environment["LANG"] = GetParam().lang;
    ChildProcess program(options);
    XWindowProbe probe(xvfb.display_name());
    auto window = wait_for_program_window(probe, program, PROGRAM_TITLE, 90s);
    ASSERT_TRUE(window) << report_on(program, probe);

    const auto shot = screenshot_file(std::string("start_screen_") + GetParam().name);
    // A blank window compresses to a few hundred bytes; wait for the drawn page.
    EXPECT_TRUE(wait_until([&] {
        probe.screenshot(*window, shot);
        return std::filesystem::file_size(shot) > 5000u;
    }));
    probe.request_close(*window);
    EXPECT_EQ(program.wait_for_exit(30s), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, StartScreen,
                         testing::Values(StartScreenCase{"german", "de_DE.UTF-8"},
                                         StartScreenCase{"english", "en_US.UTF-8"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
