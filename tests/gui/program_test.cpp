#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/desktop_portal.hpp"
#include "support/program_on_display.hpp"
#include "support/receiver_frames.hpp"
#include "support/wait_until.hpp"

namespace {

using namespace std::chrono_literals;

const PixelColor SELECTION_GREY{112, 112, 112};

int channel_sum(const PixelColor& color) { return color.r + color.g + color.b; }

bool far_apart(const PixelColor& a, const PixelColor& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 120;
}

// The colour that most pixels of the line from x0 to x1 at y show.
PixelColor most_common(const WindowPicture& picture, int x0, int x1, int y) {
    std::map<int, int> counts;
    for (int x = x0; x < x1; ++x) {
        const PixelColor c = picture.at(x, y);
        ++counts[(c.r << 16) | (c.g << 8) | c.b];
    }
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; });
    return {most->first >> 16, (most->first >> 8) & 0xFF, most->first & 0xFF};
}

// The sensor table of the page in window pixels: inside the page's padding and the frame's
// margin, below the 28-point header, 24-point rows.
constexpr int TABLE_LEFT = 38;
constexpr int TABLE_RIGHT = 762;
constexpr int BODY_TOP = 66;
constexpr int ROW_HEIGHT = 24;

// A row's background: its top line, which the cells' widgets leave free.
PixelColor row_background(const WindowPicture& picture, int row) {
    return most_common(picture, TABLE_LEFT, TABLE_RIGHT, BODY_TOP + row * ROW_HEIGHT + 1);
}

// Whether the row's identity cell holds text: pixels far from the row's background.
bool row_shows_an_id(const WindowPicture& picture, int row) {
    if (picture.pixels.empty()) return false;
    const PixelColor background = row_background(picture, row);
    int text_pixels = 0;
    for (int y = BODY_TOP + row * ROW_HEIGHT + 4; y < BODY_TOP + (row + 1) * ROW_HEIGHT - 4; ++y) {
        for (int x = TABLE_LEFT; x < TABLE_LEFT + 80; ++x) {
            if (far_apart(picture.at(x, y), background)) ++text_pixels;
        }
    }
    return text_pixels >= 20;
}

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
        "/usr/bin/unshare",
        "--mount",
        "--propagation",
        "private",
        "/bin/sh",
        "-c",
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
    // Above the new plate's threshold of 180 only on the plate that sorts into the middle row.
    receiver.write(make_frame(0x0001, 0x0002, {127, 127, 127, 240, 127, 127, 127, 127}));
    receiver.write(make_frame(0x0001, 0x0001, {150, 127, 127, 127, 127, 127, 127, 127}));
    ASSERT_TRUE(wait_until([&] {
        const std::string text = read_text(settings());
        return text.find("0001_0001") != std::string::npos &&
               text.find("0001_0002") != std::string::npos &&
               text.find("0002_0001") != std::string::npos;
    })) << read_text(settings());

    WindowPicture picture;
    EXPECT_TRUE(wait_until(
        [&] {
            picture = probe.picture(window);
            return row_shows_an_id(picture, 0) && row_shows_an_id(picture, 1) &&
                   row_shows_an_id(picture, 2) && row_background(picture, 1) == SELECTION_GREY;
        },
        60s));
    screenshot("table_page");
    ASSERT_FALSE(picture.pixels.empty());
    EXPECT_EQ(row_background(picture, 1), SELECTION_GREY);
    EXPECT_NE(row_background(picture, 0), SELECTION_GREY);
    EXPECT_NE(row_background(picture, 2), SELECTION_GREY);
    EXPECT_FALSE(row_shows_an_id(picture, 3));
}

// Every second row is brightened by 5 over the page, in the dark look as in the light one.
struct LookCase {
    const char* name;
    std::uint32_t color_scheme;  // the desktop portal's value
    bool dark;
};

void PrintTo(const LookCase& look, std::ostream* out) { *out << look.name; }

class TableLook : public ProgramWithReceiver, public testing::WithParamInterface<LookCase> {
  protected:
    TableLook() { environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address(); }

    PrivateSessionBus bus;
    FakePortal portal{bus.address(), GetParam().color_scheme, true};
};

TEST_P(TableLook, StripedRowsAreFiveBrighterThanThePage) {
    for (std::uint16_t module = 1; module <= 3; ++module) {
        receiver.write(make_frame(0x0001, module, {127, 127, 127, 127, 127, 127, 127, 127}));
    }
    const auto in_the_look = [&](const PixelColor& page) {
        return GetParam().dark ? channel_sum(page) < 3 * 60 : channel_sum(page) > 3 * 200;
    };
    WindowPicture picture;
    PixelColor page;
    EXPECT_TRUE(wait_until(
        [&] {
            picture = probe.picture(window);
            if (picture.pixels.empty()) return false;
            page = picture.at(400, 300);
            return in_the_look(page) && row_shows_an_id(picture, 0) &&
                   row_shows_an_id(picture, 1) && row_shows_an_id(picture, 2);
        },
        60s));
    screenshot(std::string("table_stripes_") + GetParam().name);
    ASSERT_FALSE(picture.pixels.empty());
    const PixelColor striped = row_background(picture, 0);
    for (const auto& [stripe, plain] : {std::pair{striped.r, page.r}, std::pair{striped.g, page.g},
                                        std::pair{striped.b, page.b}}) {
        EXPECT_NEAR(stripe - plain, 5, 1) << "page " << plain << ", stripe " << stripe;
    }
    EXPECT_EQ(row_background(picture, 1), page);
    EXPECT_EQ(row_background(picture, 2), striped);
}

INSTANTIATE_TEST_SUITE_P(Looks, TableLook,
                         testing::Values(LookCase{"dark", 1, true}, LookCase{"light", 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A desktop whose server repeats a held key after 300 ms, four times a second: not the
// program's own 500 ms and 100 ms, whose presses the server drops while the key is down.
class ProgramOnRepeatingDesktop : public ProgramWithReceiver {
  protected:
    ProgramOnRepeatingDesktop() : ProgramWithReceiver({"-ardelay", "300", "-arinterval", "250"}) {}
};

TEST_F(ProgramOnRepeatingDesktop, HeldStepRepeatsAtTheDesktopsRateWithNoReleaseOfItsOwn) {
    constexpr unsigned long HOLD_MS = 1500;
    XKeyRecorder& keys = start_recorder();
    receiver.write(make_frame(0x0001, 0x0002, {200, 127, 127, 127, 127, 127, 127, 127}));
    const auto first = keys.next(20s);
    ASSERT_TRUE(first && first->pressed);
    // The foot stays on the plate.
    std::this_thread::sleep_for(std::chrono::milliseconds(HOLD_MS));
    receiver.write(make_frame(0x0001, 0x0002, {127, 127, 127, 127, 127, 127, 127, 127}));
    ASSERT_TRUE(wait_until([&] { return keys.keys_down().empty(); }, 20s));

    std::vector<RecordedKey> events{*first};
    for (const RecordedKey& key : keys.collect_until_quiet(1000ms)) events.push_back(key);
    std::vector<unsigned long> presses;
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].keysym, static_cast<unsigned long>('a'));
        EXPECT_EQ(events[i].pressed, i % 2 == 0);
        if (events[i].pressed) presses.push_back(events[i].server_time);
        // The server's repeat comes as a release and a press at one time (read twice from its
        // clock, so up to a millisecond apart); any other release before the last is the
        // program's own.
        if (!events[i].pressed && i + 1 < events.size()) {
            EXPECT_LE(events[i + 1].server_time - events[i].server_time, 1u)
                << "a release of its own";
        }
    }
    ASSERT_EQ(events.size() % 2, 0u);
    // The first press was seen before the hold began and the last release came after it ended;
    // the tolerance covers the server's clock steps.
    const unsigned long held = events.back().server_time - events.front().server_time;
    ASSERT_GE(held, HOLD_MS - 30) << "released before the foot left the plate";
    const unsigned long expected = 2 + (held - 300) / 250;
    // A loaded server may fire its repeat late and so fit one or two fewer in.
    EXPECT_GE(presses.size() + 2, expected) << "held " << held << " ms";
    EXPECT_LE(presses.size(), expected + 1) << "held " << held << " ms";
    // The server repeats no sooner than its delay, then its interval, however loaded it is.
    for (std::size_t i = 1; i < presses.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_GE(presses[i] - presses[i - 1], i == 1 ? 290u : 240u);
    }
}

}  // namespace

namespace {

struct StartScreenCase {
    const char* name;
    const char* lang;
};

void PrintTo(const StartScreenCase& start, std::ostream* out) { *out << start.name; }

class StartScreen : public testing::TestWithParam<StartScreenCase> {};

// Runs of picture lines that differ from the background, gaps under `merge` lines closed.
struct Band {
    int top;
    int bottom;  // exclusive
    int left;
    int right;  // exclusive
    int centre_x() const { return (left + right) / 2; }
};

std::vector<Band> bands(const WindowPicture& picture, const PixelColor& background, int merge) {
    std::vector<Band> found;
    for (int y = 0; y < picture.height; ++y) {
        int left = picture.width;
        int right = 0;
        for (int x = 0; x < picture.width; ++x) {
            if (picture.at(x, y) != background) {
                left = std::min(left, x);
                right = x + 1;
            }
        }
        if (right == 0) continue;
        if (!found.empty() && y - found.back().bottom < merge) {
            Band& band = found.back();
            band.bottom = y + 1;
            band.left = std::min(band.left, left);
            band.right = std::max(band.right, right);
        } else {
            found.push_back({y, y + 1, left, right});
        }
    }
    return found;
}

// The page's column in an 800 x 600 window: inside the 8-point padding.
constexpr int COLUMN_TOP = 8;
constexpr int COLUMN_BOTTOM = 592;
constexpr int COLUMN_CENTRE = 400;

TEST_P(StartScreen, ShowsLogoTextAndReceiverPictureWithoutReceiver) {
    Xvfb xvfb;
    TemporaryDirectory folder;
    auto options = program_options(folder, xvfb.display_name());
    options.environment["LANG"] = GetParam().lang;
    ChildProcess program(options);
    XWindowProbe probe(xvfb.display_name());
    auto window = wait_for_program_window(probe, program, PROGRAM_TITLE, 90s);
    ASSERT_TRUE(window) << report_on(program, probe);

    // The logo, the status line and the receiver picture, from the top down; the logo's parts
    // lie closer together than the 20 points below it.
    std::vector<Band> shown;
    PixelColor background;
    EXPECT_TRUE(wait_until(
        [&] {
            const WindowPicture picture = probe.picture(*window);
            if (picture.pixels.empty()) return false;
            background = picture.at(0, 0);
            shown = bands(picture, background, 15);
            return shown.size() == 3;
        },
        60s));
    probe.screenshot(*window, screenshot_file(std::string("start_screen_") + GetParam().name));
    ASSERT_EQ(shown.size(), 3u);
    const Band& logo = shown[0];
    const Band& text = shown[1];
    const Band& receiver = shown[2];

    // The logo 100 points down, at most 230 x 130.
    EXPECT_GE(logo.top, COLUMN_TOP + 100);
    EXPECT_LE(logo.bottom, COLUMN_TOP + 100 + 130);
    EXPECT_LE(logo.right - logo.left, 230);
    EXPECT_NEAR(logo.centre_x(), COLUMN_CENTRE, 5);
    // One line of heading text 20 points below it.
    EXPECT_GE(text.top - logo.bottom, 20);
    EXPECT_LE(text.bottom - text.top, 30);
    EXPECT_GT(text.right - text.left, 100);
    EXPECT_NEAR(text.centre_x(), COLUMN_CENTRE, 5);
    // The receiver picture standing on the foot of the column.
    EXPECT_NEAR(receiver.bottom, COLUMN_BOTTOM, 2);
    EXPECT_GE(receiver.bottom - receiver.top, 100);
    EXPECT_NEAR(receiver.centre_x(), COLUMN_CENTRE, 5);

    probe.request_close(*window);
    EXPECT_EQ(program.wait_for_exit(30s), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, StartScreen,
                         testing::Values(StartScreenCase{"german", "de_DE.UTF-8"},
                                         StartScreenCase{"english", "en_US.UTF-8"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
