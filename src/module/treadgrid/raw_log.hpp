#pragma once
// Appends the raw bytes of one serial read, with a UTC time stamp, to a CSV file.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// One line "YYYY-MM-DD HH:MM:SS.mmm,<lower-case hex>" under the header "timestamp,hex_data",
// which a new file gets first. Does nothing without a path; failures are silent.
void log_serial_data_to_file(std::span<const std::uint8_t> data,
                             const std::optional<std::string>& log_path);

// The time stamp of a log line for the given instant.
std::string format_log_timestamp(std::chrono::system_clock::time_point instant);
