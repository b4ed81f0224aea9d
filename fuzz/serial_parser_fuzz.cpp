// Feeds the input in chunks whose lengths the input chooses, and checks that the buffer never
// keeps more than 16 bytes and that chunking never changes the plates.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "module/treadgrid/serial_parser.hpp"

namespace {

using PlateSummary = std::pair<std::string, std::array<std::uint8_t, FIELD_COUNT>>;

std::vector<PlateSummary> summarize(const std::vector<SensorPlate>& plates) {
    std::vector<PlateSummary> summaries;
    for (const SensorPlate& plate : plates) summaries.emplace_back(plate.plate_id(), plate.values);
    return summaries;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte sets how many stream bytes follow each length byte at most.
    const std::size_t longest_chunk = std::size_t{data[0]} * 8 + 1;
    const std::span<const std::uint8_t> input(data + 1, size - 1);

    std::vector<std::uint8_t> stream;
    SerialParser chunked;
    std::vector<PlateSummary> chunked_plates;
    for (std::size_t at = 0; at < input.size();) {
        const std::size_t length =
            std::min<std::size_t>(input[at] % longest_chunk, input.size() - at - 1);
        const auto chunk = input.subspan(at + 1, length);
        stream.insert(stream.end(), chunk.begin(), chunk.end());
        const auto plates = summarize(chunked.parse_data(chunk));
        chunked_plates.insert(chunked_plates.end(), plates.begin(), plates.end());
        if (chunked.buffer.size() > 16) __builtin_trap();
        at += 1 + length;
    }

    SerialParser whole;
    if (summarize(whole.parse_data(stream)) != chunked_plates) __builtin_trap();
    if (whole.buffer.size() > 16) __builtin_trap();
    return 0;
}
