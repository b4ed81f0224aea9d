/*
 * format_log_timestamp splits an instant into UTC date, time of day and milliseconds.
 * log_serial_data_to_file writes that stamp and the bytes as hex to the end of the file, opening
 * the file anew for each line.
 */
#include "module/treadgrid/raw_log.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

std::string format_log_timestamp(std::chrono::system_clock::time_point instant) {
    using namespace std::chrono;
    auto millis = floor<milliseconds>(instant);
    auto day = floor<days>(millis);
    year_month_day date{day};
    // The part after midnight, in milliseconds; 1500 ms after the epoch prints as 1970-01-01
    // 00:00:01.500.
    hh_mm_ss time{millis - day};
    char text[32];
    std::snprintf(
        text, sizeof(text), "%04d-%02u-%02u %02ld:%02ld:%02ld.%03ld", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<long>(time.hours().count()), static_cast<long>(time.minutes().count()),
        static_cast<long>(time.seconds().count()), static_cast<long>(time.subseconds().count()));
    return text;
}

void log_serial_data_to_file(std::span<const std::uint8_t> data,
                             const std::optional<std::string>& log_path) {
    if (!log_path) return;
    static constexpr char HEX_DIGITS[] = "0123456789abcdef";
    std::string line = format_log_timestamp(std::chrono::system_clock::now()) + ",";
    line.reserve(line.size() + data.size() * 2 + 1);
    for (std::uint8_t byte : data) {
        // High nibble first, then low: byte 167 becomes "a7".
        line += HEX_DIGITS[byte >> 4];
        line += HEX_DIGITS[byte & 0x0F];
    }
    line += '\n';

    std::filesystem::path path(*log_path);
    std::error_code error;
    // Checked before opening, because opening in append mode creates the file.
    bool existed = std::filesystem::exists(path, error);
    std::ofstream file(path, std::ios::binary | std::ios::app);
    // A file that cannot be opened loses the line without any message.
    if (!file) return;
    if (!existed) {
        file << "timestamp,hex_data\n";
        file.flush();
        // A header that could not be written does not keep the data line back.
        file.clear();
    }
    file << line;
}
