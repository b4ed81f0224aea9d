/*
 * Tests SerialParser, which takes serial bytes in arbitrary chunks, returns the plates decoded
 * from complete 17-byte frames that start with 0xFD, and keeps unused bytes in its buffer. Table
 * cases fix the plates returned by each call and the bytes left over, and one frame is checked
 * field by field. A random stream is fed in many chunkings while reference_parse, a slow literal
 * scan, runs on the same chunks. After every chunk, both must return equal plates and hold equal
 * buffers.
 */
#include "module/treadgrid/serial_parser.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "treadgrid/byte_streams.hpp"

namespace {

// One table case: the chunks go in order to a single parser, plate_ids holds the expected ids for
// each call, and left_in_buffer holds the bytes the parser must keep after the last call.
struct ParserCase {
    std::string name;
    std::vector<Bytes> chunks;
    // Plate ids returned by each call, in order.
    std::vector<std::vector<std::string>> plate_ids;
    Bytes left_in_buffer;
};

// Makes gtest print a case by its name instead of its bytes.
void PrintTo(const ParserCase& parser_case, std::ostream* out) { *out << parser_case.name; }

std::vector<std::string> plate_ids(const std::vector<SensorPlate>& plates) {
    std::vector<std::string> ids;
    for (const SensorPlate& plate : plates) ids.push_back(plate.plate_id());
    return ids;
}

Bytes slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

const Bytes VALID = frame_bytes({});
const Bytes SECOND = frame_bytes({.receiver = 0xFF01, .module = 0x7FFF});
const Bytes STATUS_REQUEST = frame_bytes({.meaning = 0x13});
// The 0xFD prefix and 15 more bytes, one byte short of a whole frame.
const Bytes PREFIX_AND_15 = slice(VALID, 0, 16);

std::vector<ParserCase> parser_cases() {
    // Traced through reference_parse: 20 stray bytes with no prefix lose 16 and keep 4. Five stray
    // bytes and an unacceptable 17-byte frame make 22 bytes; the prefix at index 5 fails and no
    // later prefix follows, so 16 bytes go and the last 6 frame bytes stay. With 20 stray bytes,
    // the prefix is met again at index 4 after the first drop, and a second drop of 16 leaves 5.
    return {
        {"EmptyChunk", {{}}, {{}}, {}},
        {"FifteenStrayBytesWait", {stray(15)}, {{}}, stray(15)},
        {"SixteenStrayBytesAreDropped", {stray(16)}, {{}}, {}},
        {"TwentyStrayBytesLeaveFour", {stray(20)}, {{}}, stray(4)},
        {"FrameSplitOverTwoCalls",
         {slice(VALID, 0, 10), slice(VALID, 10, 17)},
         {{}, {"0AB3_0042"}},
         {}},
        {"StrayBytesBeforeFrameAreDropped", {concat({stray(3), VALID})}, {{"0AB3_0042"}}, {}},
        {"TwoFramesInStreamOrder", {concat({VALID, SECOND})}, {{"0AB3_0042", "FF01_7FFF"}}, {}},
        {"PrefixWithFifteenBytesWaits", {PREFIX_AND_15}, {{}}, PREFIX_AND_15},
        {"StrayByteBeforeIncompleteFrameIsDropped",
         {concat({stray(1), PREFIX_AND_15})},
         {{}},
         PREFIX_AND_15},
        {"UnacceptableFrameAtStartIsDroppedWhole", {STATUS_REQUEST}, {{}}, {}},
        {"UnacceptableFrameAfterStrayBytesDropsSixteen",
         {concat({stray(5), STATUS_REQUEST})},
         {{}},
         slice(STATUS_REQUEST, 11, 17)},
        {"UnacceptablePrefixFurtherInIsMetAgain",
         {concat({stray(20), STATUS_REQUEST})},
         {{}},
         slice(STATUS_REQUEST, 12, 17)},
        {"UnacceptableFrameThenValidFrame", {concat({STATUS_REQUEST, VALID})}, {{"0AB3_0042"}}, {}},
        {"UnacceptableFrameThenIncompleteFrameKeepsThePrefix",
         {concat({STATUS_REQUEST, slice(VALID, 0, 6)})},
         {{}},
         slice(VALID, 0, 6)},
        {"IncompleteFrameCompletedLater",
         {concat({STATUS_REQUEST, slice(VALID, 0, 6)}), slice(VALID, 6, 17)},
         {{}, {"0AB3_0042"}},
         {}},
        {"OtherMeaningBitsAreIgnored",
         {concat({frame_bytes({.module = 1, .meaning = 0x19}),
                  frame_bytes({.module = 2, .meaning = 0x91})})},
         {{"0AB3_0001", "0AB3_0002"}},
         {}},
        {"FramesWithoutSensorDataOrZeroValue128AreDropped",
         {concat({frame_bytes({.meaning = 0x01}), frame_bytes({.meaning = 0x10}),
                  frame_bytes({.meaning = 0x15})})},
         {{}},
         {}},
        {"TransceiverFrameIsConsumedWithoutPlate",
         {concat({frame_bytes({.module = 0x8000}), SECOND})},
         {{"FF01_7FFF"}},
         {}},
        {"AllZeroFrameIsConsumedWithoutPlate",
         {concat({frame_bytes({.values = {}}), SECOND})},
         {{"FF01_7FFF"}},
         {}},
        {"OneNonZeroReadingIsEnough",
         {frame_bytes({.values = {0, 0, 0, 0, 0, 0, 0, 1}})},
         {{"0AB3_0042"}},
         {}},
    };
}

class ParserCaseTest : public testing::TestWithParam<ParserCase> {};

TEST_P(ParserCaseTest, ChunksGivePlatesAndLeaveBytes) {
    const ParserCase& parser_case = GetParam();
    SerialParser parser;
    // Each chunk needs an expected plate list, or the loop below would read past plate_ids.
    ASSERT_EQ(parser_case.chunks.size(), parser_case.plate_ids.size());
    for (std::size_t call = 0; call < parser_case.chunks.size(); ++call) {
        EXPECT_EQ(plate_ids(parser.parse_data(parser_case.chunks[call])),
                  parser_case.plate_ids[call])
            << "call " << call;
    }
    EXPECT_EQ(parser.buffer, parser_case.left_in_buffer);
}

INSTANTIATE_TEST_SUITE_P(SerialParser, ParserCaseTest, testing::ValuesIn(parser_cases()),
                         [](const auto& info) { return info.param.name; });

// Taken before and after parsing to bound the plate's last_update_ms.
std::uint64_t wall_clock_ms() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

TEST(SerialParser, FrameDecodesIntoLivePlateWithDefaults) {
    SerialParser parser;
    const std::uint64_t before = wall_clock_ms();
    // The ids print as four upper-case hex digits each, so receiver 0x0AB3 and module 0x0042 give
    // 0AB3_0042, and field 5 appends _5.
    const auto plates =
        parser.parse_data(frame_bytes({.receiver = 0x0AB3,
                                       .module = 0x0042,
                                       .meaning = 0x99,
                                       .values = {0, 179, 180, 181, 255, 0x0F, 0xFD, 9}}));
    const std::uint64_t after = wall_clock_ms();

    ASSERT_EQ(plates.size(), 1u);
    const SensorPlate& plate = plates[0];
    EXPECT_EQ(plate.receiver_id, "0AB3");
    EXPECT_EQ(plate.module_id, "0042");
    EXPECT_EQ(plate.plate_id(), "0AB3_0042");
    EXPECT_EQ(plate.field_id(5), "0AB3_0042_5");
    EXPECT_EQ(plate.values, (std::array<std::uint8_t, 8>{0, 179, 180, 181, 255, 0x0F, 0xFD, 9}));
    EXPECT_EQ(plate.meaning, 0x99);
    EXPECT_EQ(plate.meaning_bits,
              (std::array<bool, 8>{true, false, false, true, true, false, false, true}));
    // A fresh plate gives every field the key 'a' and the threshold 180.
    for (std::size_t field = 0; field < FIELD_COUNT; ++field) {
        EXPECT_EQ(plate.keys[field], U'a');
        EXPECT_EQ(plate.thresholds[field], 180);
    }
    EXPECT_TRUE(plate.is_live);
    EXPECT_GE(plate.last_update_ms, before);
    EXPECT_LE(plate.last_update_ms, after);

    // With threshold 180, readings 179 and 180 are inactive and 181 and 255 are active, so a field
    // is active only above its threshold.
    EXPECT_FALSE(plate.field_active(1));
    EXPECT_FALSE(plate.field_active(2)) << "a reading equal to the threshold is inactive";
    EXPECT_TRUE(plate.field_active(3));
    EXPECT_TRUE(plate.field_active(4));
}

// The scan exactly as written down, dropping bytes from the front as it goes: the fast parser
// must give the same plates and keep the same bytes.
std::vector<PlateSummary> reference_parse(Bytes& buffer, const Bytes& data) {
    // The buffer carries over between calls, so a frame may span chunks.
    buffer.insert(buffer.end(), data.begin(), data.end());
    std::vector<PlateSummary> plates;
    auto drop = [&](std::size_t count) {
        buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(count));
    };
    auto next_prefix = [&](std::size_t from) {
        for (std::size_t i = from; i < buffer.size(); ++i) {
            if (buffer[i] == 0xFD) return i;
        }
        return buffer.size();
    };
    // Fewer than 16 bytes are never scanned; they wait for more data.
    while (buffer.size() >= 16) {
        std::size_t c = next_prefix(0);
        // With no prefix anywhere, the first 16 bytes are discarded whole.
        if (c == buffer.size()) {
            drop(16);
            continue;
        }
        for (;;) {
            // A prefix with fewer than 17 bytes from it to the end is kept at the front, and only
            // the bytes before it are dropped. For example, 1 stray byte and 16 frame bytes leave
            // those 16.
            if (buffer.size() < c + 17) {
                drop(c);
                return plates;
            }
            // A frame is accepted when byte 7 masked with 0x17 equals 0x11; otherwise the search
            // moves on to the next prefix.
            if ((buffer[c + 7] & 0x17) == 0x11) {
                const Bytes f = slice(buffer, c, c + 17);
                drop(c + 17);
                // A module id of 0x8000 or more, or eight zero readings, consume the frame without
                // giving a plate.
                const bool transceiver = (f[3] << 8 | f[4]) >= 0x8000;
                bool all_zero = true;
                for (std::size_t i = 9; i < 17; ++i) all_zero = all_zero && f[i] == 0;
                if (!transceiver && !all_zero) {
                    SensorPlate plate;
                    char id[10];
                    // Each id byte prints as two upper-case hex digits, receiver before the
                    // underscore and module after.
                    std::snprintf(id, sizeof id, "%02X%02X_%02X%02X", f[1], f[2], f[3], f[4]);
                    std::array<std::uint8_t, 8> values;
                    std::copy(f.begin() + 9, f.end(), values.begin());
                    plates.push_back({id, values, f[7]});
                }
                break;
            }
            c = next_prefix(c + 1);
            if (c == buffer.size()) {
                // No prefix gave an acceptable frame. If the buffer starts with a prefix, 17 bytes
                // go, which removes a whole unacceptable frame at the front; otherwise 16 go.
                drop(buffer[0] == 0xFD ? 17 : 16);
                break;
            }
        }
    }
    return plates;
}

// Valid frames, unacceptable, transceiver and all-zero frames, and noise that often holds the
// prefix, so that prefixes also turn up inside frames and in unacceptable positions.
Bytes random_stream(std::mt19937& random, std::size_t pieces) {
    auto byte = [&] { return static_cast<std::uint8_t>(random() % 256); };
    Bytes stream;
    for (std::size_t piece = 0; piece < pieces; ++piece) {
        // A module below 0x8000 and a meaning byte forced to 0x11 under the 0x17 mask make an
        // acceptable frame, unless a case below changes it.
        FrameFields fields{.receiver = static_cast<std::uint16_t>(random() % 0x10000),
                           .module = static_cast<std::uint16_t>(random() % 0x8000),
                           .meaning = static_cast<std::uint8_t>((byte() & ~0x17) | 0x11)};
        for (auto& value : fields.values) value = byte();
        Bytes part;
        // Cases 0 and 1 keep the frame acceptable, and 2 sets bit 0x02 so the mask check fails.
        // Case 3 makes a transceiver module and 4 zeroes the readings. The rest give up to 39
        // noise bytes, about a quarter of them the prefix.
        switch (random() % 6) {
            case 0:
            case 1:
                part = frame_bytes(fields);
                break;
            case 2:
                fields.meaning = static_cast<std::uint8_t>(byte() | 0x02);
                part = frame_bytes(fields);
                break;
            case 3:
                fields.module |= 0x8000;
                part = frame_bytes(fields);
                break;
            case 4:
                fields.values = {};
                part = frame_bytes(fields);
                break;
            default:
                for (std::size_t i = random() % 40; i > 0; --i) {
                    part.push_back(random() % 4 == 0 ? 0xFD : byte());
                }
        }
        stream.insert(stream.end(), part.begin(), part.end());
    }
    return stream;
}

std::vector<PlateSummary> feed_in_chunks(const Bytes& stream,
                                         const std::vector<std::size_t>& cuts) {
    SerialParser parser;
    Bytes reference_buffer;
    std::vector<PlateSummary> plates;
    std::size_t from = 0;
    for (std::size_t to : cuts) {
        const Bytes chunk = slice(stream, from, to);
        const auto parsed = summarize(parser.parse_data(chunk));
        // Compared after every chunk, not just at the end, so a difference shows up in the chunk
        // where it arises.
        EXPECT_EQ(parsed, reference_parse(reference_buffer, chunk))
            << "chunk " << from << ".." << to;
        EXPECT_EQ(parser.buffer, reference_buffer) << "after chunk " << from << ".." << to;
        // The reference keeps at most 16 bytes: it stops below 16, or it keeps a prefix that has
        // fewer than 17 bytes including itself.
        EXPECT_LE(parser.buffer.size(), 16u) << "after chunk " << from << ".." << to;
        plates.insert(plates.end(), parsed.begin(), parsed.end());
        from = to;
    }
    return plates;
}

TEST(SerialParser, ChunkingNeverChangesThePlates) {
    // A fixed seed gives the same stream on each run, so a failure can be repeated.
    std::mt19937 random(20240611);
    const Bytes stream = random_stream(random, 150);
    const auto whole = feed_in_chunks(stream, {stream.size()});
    // Ensures the stream carries enough plates for the chunk checks below to mean something.
    ASSERT_GT(whole.size(), 20u) << "the stream should carry many plates";

    // Tries every single split point, including 0 and the full size, where one of the two chunks
    // is empty.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        ASSERT_EQ(feed_in_chunks(stream, {cut, stream.size()}), whole) << "split at " << cut;
    }
    for (int run = 0; run < 50; ++run) {
        std::vector<std::size_t> cuts;
        for (std::size_t at = 0; at < stream.size();) {
            // Odd runs cut chunks of 1 to 40 bytes and even runs 1 to 1100, with the last cut
            // clamped to the stream end.
            at = std::min(stream.size(), at + 1 + random() % (run % 2 ? 40 : 1100));
            cuts.push_back(at);
        }
        ASSERT_EQ(feed_in_chunks(stream, cuts), whole) << "random chunks, run " << run;
    }
}

}  // namespace
