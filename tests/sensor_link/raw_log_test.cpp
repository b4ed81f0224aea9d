/*
 * Tests the raw serial log. The timestamp is formatted in UTC with milliseconds cut off. A new
 * file gets one "timestamp,hex_data" header, then one line per call. An existing file only has
 * lines appended. A missing folder or an empty path writes nothing and creates nothing.
 */
#include "module/treadgrid/raw_log.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <vector>

#include "support/temporary_directory.hpp"

namespace {

using namespace std::chrono;

// Binary mode, so the text is compared byte for byte.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // getline drops each newline, so the final newline is checked on the raw text instead.
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

TEST(RawLogTimestamp, IsUtcWithTruncatedMilliseconds) {
    sys_days day = year(2025) / March / 1;
    EXPECT_EQ(format_log_timestamp(day + 9h + 7min + 5s + 42ms), "2025-03-01 09:07:05.042");
    // 999999 µs past 59 s prints .999 rather than rounding up to the next second or day.
    EXPECT_EQ(format_log_timestamp(day + 23h + 59min + 59s + 999999us), "2025-03-01 23:59:59.999");
    EXPECT_EQ(format_log_timestamp(sys_days(year(1970) / January / 1)), "1970-01-01 00:00:00.000");
}

TEST(RawLog, NewFileGetsTheHeaderOnceThenOneLinePerRead) {
    TemporaryDirectory directory;
    std::string path = (directory.path() / "raw.csv").string();
    const std::vector<std::uint8_t> first = {0xFD, 0x0A, 0xB3};
    const std::vector<std::uint8_t> second = {0x00, 0xFF, 0x10};

    log_serial_data_to_file(first, path);
    log_serial_data_to_file(second, path);
    // An empty read still writes a line: the timestamp and a comma with nothing after it.
    log_serial_data_to_file({}, path);

    std::string text = read_file(path);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::vector<std::string> lines = lines_of(text);
    ASSERT_EQ(lines.size(), 4u) << text;
    EXPECT_EQ(lines[0], "timestamp,hex_data");
    const std::string stamp = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3})";
    // Bytes are written as two lowercase hex digits each, with no separators; {0xFD, 0x0A, 0xB3}
    // becomes "fd0ab3".
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + ",fd0ab3"))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(stamp + ",00ff10"))) << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], std::regex(stamp + ","))) << lines[3];
}

TEST(RawLog, ExistingFileGetsNoHeader) {
    TemporaryDirectory directory;
    auto path = directory.path() / "raw.csv";
    // Content already in the file stays first, and no header is added after it.
    std::ofstream(path, std::ios::binary) << "earlier\n";
    log_serial_data_to_file(std::vector<std::uint8_t>{0xAB}, path.string());
    std::vector<std::string> lines = lines_of(read_file(path));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "earlier");
    EXPECT_TRUE(lines[1].ends_with(",ab"));
}

TEST(RawLog, MissingFolderOrNoPathWritesNothing) {
    TemporaryDirectory directory;
    auto path = directory.path() / "missing" / "raw.csv";
    log_serial_data_to_file(std::vector<std::uint8_t>{1, 2}, path.string());
    log_serial_data_to_file(std::vector<std::uint8_t>{1, 2}, std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(directory.path() / "missing"));
    // The folder is not created, and the empty path leaves the directory untouched.
    EXPECT_TRUE(std::filesystem::is_empty(directory.path()));
}

}  // namespace
