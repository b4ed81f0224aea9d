/*
 * Measures SerialParser::parse_data over one prebuilt byte stream fed in 1024-byte chunks, once
 * with only valid frames and once with noise between them. Each stream is built once, from a fixed
 * seed, so every run parses the same bytes. Each timed iteration starts a fresh parser over the
 * whole stream and counts the plates returned, reported as plates per second along with bytes
 * processed.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "module/treadgrid/serial_parser.hpp"

namespace {

constexpr std::size_t CHUNK_SIZE = 1024;

// Builds a 17-byte frame: nine header bytes, then eight random field bytes. The fifth byte is
// random in 0 to 63, and byte 7 holds 0x11, which noisy_stream replaces to spoil a frame.
std::vector<std::uint8_t> valid_frame(std::mt19937& random) {
    std::vector<std::uint8_t> frame = {
        0xFD, 0x0A, 0xB3, 0x00, static_cast<std::uint8_t>(random() % 64), 0x00, 0x00, 0x11, 0x00};
    for (int field = 0; field < 8; ++field) frame.push_back(static_cast<std::uint8_t>(random()));
    // Setting the low bit of the first field keeps it from being zero.
    frame[9] |= 1;
    return frame;
}

std::vector<std::uint8_t> valid_stream(std::size_t frames) {
    std::mt19937 random(1);
    std::vector<std::uint8_t> stream;
    for (std::size_t i = 0; i < frames; ++i) {
        const auto frame = valid_frame(random);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

// Valid frames with noise between them: random bytes, stray prefixes, frames with an
// unacceptable meaning byte.
std::vector<std::uint8_t> noisy_stream(std::size_t frames) {
    std::mt19937 random(2);
    std::vector<std::uint8_t> stream;
    for (std::size_t i = 0; i < frames; ++i) {
        auto frame = valid_frame(random);
        // Case 0 puts 0 to 23 junk bytes before the frame, each 0xFD with a chance of one in
        // eight. Case 1 spoils byte 7. Cases 2 and 3 leave about half the frames untouched.
        switch (random() % 4) {
            case 0:
                for (std::size_t n = random() % 24; n > 0; --n) {
                    stream.push_back(random() % 8 == 0 ? 0xFD
                                                       : static_cast<std::uint8_t>(random()));
                }
                break;
            case 1:
                frame[7] = 0x13;
                break;
            default:
                break;
        }
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

void parse_in_chunks(benchmark::State& state, const std::vector<std::uint8_t>& stream) {
    std::size_t plates = 0;
    for (auto _ : state) {
        // A fresh parser each iteration keeps bytes buffered at the end of one pass from joining
        // the next.
        SerialParser parser;
        for (std::size_t at = 0; at < stream.size(); at += CHUNK_SIZE) {
            // The last chunk is shorter: 100000 frames of 17 bytes make 1,700,000 bytes, which is
            // 1660 full chunks and one of 160.
            const std::size_t length = std::min(CHUNK_SIZE, stream.size() - at);
            auto parsed = parser.parse_data(std::span(stream).subspan(at, length));
            plates += parsed.size();
            benchmark::DoNotOptimize(parsed.data());
        }
    }
    // kIsRate divides the plates, summed over all iterations, by the elapsed time.
    state.counters["plates_per_second"] =
        benchmark::Counter(static_cast<double>(plates), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

void BM_ValidFramesIn1024ByteChunks(benchmark::State& state) {
    // The stream is built on the first call only, outside the timed loop.
    static const auto stream = valid_stream(100000);
    parse_in_chunks(state, stream);
}
BENCHMARK(BM_ValidFramesIn1024ByteChunks)->Unit(benchmark::kMillisecond);

void BM_NoisyStreamIn1024ByteChunks(benchmark::State& state) {
    static const auto stream = noisy_stream(100000);
    parse_in_chunks(state, stream);
}
BENCHMARK(BM_NoisyStreamIn1024ByteChunks)->Unit(benchmark::kMillisecond);

}  // namespace
