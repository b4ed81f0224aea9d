/*
 * Runs SerialPort on Windows through a Wine COM port linked to a pseudo-terminal. The fixture
 * opens the port on the slave path, and the tests write to the master end and read through the
 * port. read_plates feeds every read into one SerialParser kept across calls, so a frame split
 * over two writes is joined. The tests cover line settings, parsing, timeouts, hang-up and a
 * missing port.
 */
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <vector>

#include "module/treadgrid/serial_parser.hpp"
#include "platform/serial/serial_port.hpp"
#include "support/pty.hpp"
#include "support/receiver_frames.hpp"
#include "support/wait_until.hpp"

namespace {

// A Wine COM port over a pseudo-terminal, opened as the program opens the receiver's port.
class WineComPort : public testing::Test {
  protected:
    void SetUp() override {
        // The test is skipped rather than failed when no helper has linked COM ports to
        // pseudo-terminals for this process.
        if (!wine_com_ports_available()) {
            GTEST_SKIP() << "no COM port helper for this process: scripts/test_windows.sh runs "
                            "tests/wine/wine_com_ports.py, which links Wine COM ports to "
                            "pseudo-terminals";
        }
        // The terminal must exist before the port, which opens on its slave path. Both are
        // optional, so neither is built before the skip check.
        terminal.emplace();
        SerialPort::Opening opening = SerialPort::open(terminal->slave_path());
        // FAIL returns from SetUp with a fatal failure, so the test body does not run on an empty
        // port.
        if (auto* error = std::get_if<std::string>(&opening)) FAIL() << *error;
        port.emplace(std::move(std::get<SerialPort>(opening)));
    }

    // Reads and parses until count plates have come, or the deadline passes.
    std::vector<SensorPlate> read_plates(std::size_t count) {
        std::vector<SensorPlate> plates;
        std::array<std::uint8_t, 1024> buffer{};
        wait_until([&] {
            SerialRead read = port->read(buffer);
            if (read.status == SerialRead::Status::Error) ADD_FAILURE() << read.error;
            // A timeout or error adds no plates, but wait_until can still end once enough are in.
            // An error is recorded and the read is retried until the deadline.
            if (read.status != SerialRead::Status::Data) return plates.size() >= count;
            for (SensorPlate& plate : parser.parse_data(std::span(buffer).first(read.count))) {
                plates.push_back(std::move(plate));
            }
            return plates.size() >= count;
        });
        return plates;
    }

    std::optional<PseudoTerminal> terminal;
    std::optional<SerialPort> port;
    SerialParser parser;
};

TEST_F(WineComPort, IsSetUpAt115200EightNOneWithoutFlowControl) {
    EXPECT_EQ(terminal->line_settings(),
              "speed=115200 bits=8 parity=none stop=1 rtscts=off xonxoff=off");
}

TEST_F(WineComPort, FramesWrittenToTheMasterArriveAsPlates) {
    Frame first = make_frame(0x0AB3, 0x0042, {200, 0, 0, 0, 0, 0, 0, 1});
    Frame second = make_frame(0x0AB3, 0x0043, {1, 2, 3, 4, 5, 6, 7, 8});
    Frame third = make_frame(0x0AB3, 0x0044, {9, 9, 9, 9, 9, 9, 9, 9});
    std::vector<std::uint8_t> bytes(first.begin(), first.end());
    bytes.insert(bytes.end(), second.begin(), second.end());
    // Only nine bytes of the third frame are sent. The first read therefore yields two plates, and
    // the parser must hold the partial frame.
    bytes.insert(bytes.end(), third.begin(), third.begin() + 9);
    terminal->write(bytes);

    std::vector<SensorPlate> plates = read_plates(2);
    ASSERT_EQ(plates.size(), 2u);
    EXPECT_EQ(plates[0].plate_id(), "0AB3_0042");
    EXPECT_EQ(plates[0].values, (Readings{200, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(plates[1].plate_id(), "0AB3_0043");
    EXPECT_EQ(plates[1].values, (Readings{1, 2, 3, 4, 5, 6, 7, 8}));

    // The rest of the bytes complete the held frame, which comes out as the only new plate.
    terminal->write(std::span(third).subspan(9));
    plates = read_plates(1);
    ASSERT_EQ(plates.size(), 1u);
    EXPECT_EQ(plates[0].plate_id(), "0AB3_0044");
    EXPECT_EQ(plates[0].values, (Readings{9, 9, 9, 9, 9, 9, 9, 9}));
}

TEST_F(WineComPort, ReadTimesOutWhenNothingArrives) {
    std::array<std::uint8_t, 64> buffer{};
    EXPECT_EQ(port->read(buffer).status, SerialRead::Status::Timeout);
}

TEST_F(WineComPort, HangUpIsAReadError) {
    terminal->hang_up();
    std::array<std::uint8_t, 64> buffer{};
    SerialRead read = SerialRead::timeout();
    // wait_until's result shows the read left Timeout before the deadline. The status must then be
    // Error, not Data.
    EXPECT_TRUE(wait_until([&] {
        read = port->read(buffer);
        return read.status != SerialRead::Status::Timeout;
    }));
    EXPECT_EQ(read.status, SerialRead::Status::Error);
    EXPECT_FALSE(read.error.empty());
}

TEST(WindowsSerialPort, MissingPortGivesAnErrorNamingIt) {
    SerialPort::Opening opening = SerialPort::open("COM250");
    ASSERT_TRUE(std::holds_alternative<std::string>(opening));
    EXPECT_NE(std::get<std::string>(opening).find("COM250"), std::string::npos);
}

}  // namespace
