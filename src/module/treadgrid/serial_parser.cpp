#include "module/treadgrid/serial_parser.hpp"

#include <chrono>
#include <cstddef>
#include <cstring>

namespace {

constexpr std::uint8_t PREFIX = 0xFD;
constexpr std::size_t FRAME_SIZE = 17;
// A scan needs this many bytes before it looks for frames at all.
constexpr std::size_t SCAN_MINIMUM = 16;
constexpr std::size_t MEANING_OFFSET = 7;
constexpr std::size_t VALUES_OFFSET = 9;
constexpr int TRANSCEIVER_COORDINATES = 0x8000;

bool acceptable(const std::uint8_t* frame) { return (frame[MEANING_OFFSET] & 0x17) == 0x11; }

std::uint64_t wall_clock_ms() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    if (since_epoch.count() < 0) return 0;
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

std::string hex_id(std::uint8_t high, std::uint8_t low) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    return {DIGITS[high >> 4], DIGITS[high & 0xF], DIGITS[low >> 4], DIGITS[low & 0xF]};
}

void decode_frame(const std::uint8_t* frame, std::vector<SensorPlate>& plates) {
    if ((frame[3] << 8 | frame[4]) >= TRANSCEIVER_COORDINATES) return;
    bool all_zero = true;
    for (std::size_t i = 0; i < FIELD_COUNT; ++i) all_zero &= frame[VALUES_OFFSET + i] == 0;
    if (all_zero) return;

    SensorPlate& plate = plates.emplace_back();
    plate.keys.fill(U'a');
    plate.last_update_ms = wall_clock_ms();
    std::memcpy(plate.values.data(), frame + VALUES_OFFSET, FIELD_COUNT);
    plate.thresholds.fill(DEFAULT_THRESHOLD);
    const std::uint8_t meaning = frame[MEANING_OFFSET];
    for (std::size_t bit = 0; bit < FIELD_COUNT; ++bit)
        plate.meaning_bits[bit] = (meaning >> bit) & 1;
    plate.receiver_id = hex_id(frame[1], frame[2]);
    plate.module_id = hex_id(frame[3], frame[4]);
    plate.meaning = meaning;
    plate.is_live = true;
}

}  // namespace

// The scan walks an index over `buffer` and erases the consumed bytes once at the end, which
// gives the same result as dropping them from the front one frame at a time.
std::vector<SensorPlate> SerialParser::parse_data(std::span<const std::uint8_t> data) {
    buffer.insert(buffer.end(), data.begin(), data.end());
    std::vector<SensorPlate> plates;
    plates.reserve(buffer.size() / FRAME_SIZE);

    const std::uint8_t* bytes = buffer.data();
    const std::size_t size = buffer.size();
    std::size_t head = 0;
    auto find_prefix = [&](std::size_t from) -> std::size_t {
        const void* found = std::memchr(bytes + from, PREFIX, size - from);
        return found ? static_cast<const std::uint8_t*>(found) - bytes : size;
    };

    while (size - head >= SCAN_MINIMUM) {
        std::size_t candidate = find_prefix(head);
        if (candidate == size) {
            head += (size - head) / SCAN_MINIMUM * SCAN_MINIMUM;
            break;
        }
        bool consumed = false;
        while (candidate < size) {
            if (size - candidate < FRAME_SIZE) {
                head = candidate;
                buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(head));
                return plates;
            }
            if (acceptable(bytes + candidate)) {
                head = candidate + FRAME_SIZE;
                decode_frame(bytes + candidate, plates);
                consumed = true;
                break;
            }
            candidate = find_prefix(candidate + 1);
        }
        if (consumed) continue;
        // Every prefix left is complete and unacceptable, so every later pass would fall back
        // as well: drop 16 bytes at a time, 17 where the buffer begins with a prefix.
        while (size - head >= SCAN_MINIMUM) {
            head += bytes[head] == PREFIX ? FRAME_SIZE : SCAN_MINIMUM;
        }
    }
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(head));
    return plates;
}
