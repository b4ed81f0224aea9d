/*
 * Tests first_entry_containing on real temporary directories. Each case creates its entries as
 * one-byte files, then works out the expected path from the directory's own readdir order, so the
 * expectation holds on any file system. A separate test covers a directory that cannot be listed.
 */
#include "platform/serial/device_directory.hpp"

#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <string_view>
#include <vector>

#include "support/temporary_directory.hpp"

namespace {

// The name fragments the scan looks for on Linux. The Mac case passes its own fragment instead.
constexpr std::array<std::string_view, 2> LINUX_PATTERNS = {"ttyUSB", "ttyACM"};

// The directory's own listing order, which the scan must follow whatever the file system.
std::vector<std::string> listing_order(const std::filesystem::path& directory) {
    // The listing also holds "." and "..". Neither appears among any case's candidates, so they
    // never become the expected result.
    std::vector<std::string> names;
    DIR* listing = ::opendir(directory.c_str());
    while (const dirent* entry = ::readdir(listing)) names.emplace_back(entry->d_name);
    ::closedir(listing);
    return names;
}

struct ScanCase {
    const char* name;
    std::vector<std::string> entries;
    std::vector<std::string_view> patterns;
    // Names that may be chosen; the first of them in listing order is expected. Empty: none.
    std::vector<std::string> candidates;
};

void PrintTo(const ScanCase& scan, std::ostream* out) { *out << scan.name; }

class DeviceDirectoryScan : public testing::TestWithParam<ScanCase> {};

TEST_P(DeviceDirectoryScan, ChoosesTheFirstMatchingEntryInListingOrder) {
    const ScanCase& scan = GetParam();
    TemporaryDirectory directory;
    // Only the names matter to the scan; the one byte written just makes each file exist.
    for (const std::string& entry : scan.entries) std::ofstream(directory.path() / entry).put('x');

    std::optional<std::string> expected;
    // The first candidate met in readdir order becomes directory + "/" + name. With an empty
    // candidate list, expected stays nullopt. In "BothKindsListingOrderDecides", any of the four
    // matching names may be first, so readdir decides.
    for (const std::string& name : listing_order(directory.path())) {
        if (std::find(scan.candidates.begin(), scan.candidates.end(), name) !=
            scan.candidates.end()) {
            expected = directory.path().string() + "/" + name;
            break;
        }
    }
    EXPECT_EQ(first_entry_containing(directory.path().string(), scan.patterns), expected);
}

// In "NameNotValidUtf8IsSkipped", both names contain "ttyUSB" but are not valid UTF-8, so only
// "ttyACM3" may be chosen. In the Mac case, "tty.usbserial-A1" and "cu.Bluetooth" do not contain
// "cu.usb".
INSTANTIATE_TEST_SUITE_P(
    Entries, DeviceDirectoryScan,
    testing::Values(ScanCase{"Empty", {}, {LINUX_PATTERNS.begin(), LINUX_PATTERNS.end()}, {}},
                    ScanCase{"NoSerialDevice",
                             {"tty0", "ttyS0", "console", "usb"},
                             {LINUX_PATTERNS.begin(), LINUX_PATTERNS.end()},
                             {}},
                    ScanCase{"UsbBridge",
                             {"tty0", "ttyUSB0", "null"},
                             {LINUX_PATTERNS.begin(), LINUX_PATTERNS.end()},
                             {"ttyUSB0"}},
                    ScanCase{"BothKindsListingOrderDecides",
                             {"ttyACM0", "ttyS1", "ttyUSB0", "ttyUSB1", "ttyACM1"},
                             {LINUX_PATTERNS.begin(), LINUX_PATTERNS.end()},
                             {"ttyACM0", "ttyUSB0", "ttyUSB1", "ttyACM1"}},
                    ScanCase{"NameNotValidUtf8IsSkipped",
                             {"ttyUSB\xff", "ttyUSB\xc0\xaf", "ttyACM3"},
                             {LINUX_PATTERNS.begin(), LINUX_PATTERNS.end()},
                             {"ttyACM3"}},
                    ScanCase{"MacCallOutDevice",
                             {"tty.usbserial-A1", "cu.Bluetooth", "cu.usbserial-A1"},
                             {"cu.usb"},
                             {"cu.usbserial-A1"}}),
    [](const testing::TestParamInfo<ScanCase>& info) { return info.param.name; });

TEST(DeviceDirectoryScan, UnlistableDirectoryGivesNone) {
    EXPECT_EQ(first_entry_containing("/nonexistent/dev", LINUX_PATTERNS), std::nullopt);
}

}  // namespace
