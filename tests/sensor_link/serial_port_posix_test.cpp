#include "platform/serial/serial_port.hpp"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "support/pty.hpp"
#include "support/unprivileged_user.hpp"

namespace {

SerialPort open_or_fail(const std::string& path) {
    SerialPort::Opening opening = SerialPort::open(path);
    if (auto* error = std::get_if<std::string>(&opening)) {
        ADD_FAILURE() << *error;
        throw std::runtime_error(*error);
    }
    return std::move(std::get<SerialPort>(opening));
}

// Reads until something other than a timeout comes back, with a bound on the tries.
SerialRead read_past_timeouts(SerialPort& port, std::span<std::uint8_t> buffer) {
    SerialRead read = SerialRead::timeout();
    for (int attempt = 0; attempt < 2000 && read.status == SerialRead::Status::Timeout; ++attempt) {
        read = port.read(buffer);
    }
    return read;
}

std::vector<std::uint8_t> read_exactly(SerialPort& port, std::size_t count) {
    std::vector<std::uint8_t> received;
    std::array<std::uint8_t, 64> buffer{};
    while (received.size() < count) {
        SerialRead read = read_past_timeouts(port, buffer);
        if (read.status != SerialRead::Status::Data) break;
        received.insert(received.end(), buffer.begin(), buffer.begin() + read.count);
    }
    return received;
}

TEST(SerialPort, MissingDeviceGivesAnErrorNamingIt) {
    SerialPort::Opening opening = SerialPort::open("/nonexistent/ttyUSB0");
    ASSERT_TRUE(std::holds_alternative<std::string>(opening));
    EXPECT_NE(std::get<std::string>(opening).find("/nonexistent/ttyUSB0"), std::string::npos);
}

// What an ordinary user's open of the path gives: "opened", or the error text.
std::string open_as_unprivileged_user(const std::string& path) {
    return as_unprivileged_user([&path] {
        SerialPort::Opening opening = SerialPort::open(path);
        if (auto* error = std::get_if<std::string>(&opening)) return *error;
        return std::string("opened");
    });
}

// A user outside the port's group is told so; a group without access to the port is no remedy
// and is not named.
TEST(SerialPort, DeniedAccessNamesThePortsGroupWhenThatGroupMayUseIt) {
    const group* dialout = ::getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    const gid_t dialout_gid = dialout->gr_gid;
    struct Case {
        mode_t mode;
        std::string hint;
    };
    for (const Case& c : {Case{0660, " (is the user in the dialout group?)"}, Case{0600, ""}}) {
        PseudoTerminal terminal;
        const std::string& path = terminal.slave_path();
        ASSERT_EQ(::chown(path.c_str(), 0, dialout_gid), 0) << std::strerror(errno);
        ASSERT_EQ(::chmod(path.c_str(), c.mode), 0) << std::strerror(errno);
        EXPECT_EQ(open_as_unprivileged_user(path),
                  "cannot open " + path + ": " + std::strerror(EACCES) + c.hint)
            << std::oct << c.mode;
    }
}

// A second reader would get every other piece of the stream. Root passes an exclusive open, so
// the second reader is an ordinary user who owns the pseudo-terminal.
TEST(SerialPort, SecondOpenFailsUntilTheFirstIsClosed) {
    PseudoTerminal terminal;
    const std::string& path = terminal.slave_path();
    ASSERT_EQ(::chown(path.c_str(), UNPRIVILEGED_UID, UNPRIVILEGED_GID), 0) << std::strerror(errno);
    {
        SerialPort first = open_or_fail(path);
        EXPECT_EQ(open_as_unprivileged_user(path),
                  "cannot open " + path + ": " + std::strerror(EBUSY));
    }
    EXPECT_EQ(open_as_unprivileged_user(path), "opened");
}

TEST(SerialPort, IsSetUpAt115200EightNOneWithoutFlowControl) {
    PseudoTerminal terminal;
    SerialPort port = open_or_fail(terminal.slave_path());
    termios settings{};
    ASSERT_EQ(::tcgetattr(terminal.slave_fd(), &settings), 0);
    EXPECT_EQ(::cfgetispeed(&settings), B115200);
    EXPECT_EQ(::cfgetospeed(&settings), B115200);
    EXPECT_EQ(settings.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(settings.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(settings.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(settings.c_iflag & (IXON | IXOFF | IXANY), 0u);
    EXPECT_EQ(settings.c_lflag & (ICANON | ECHO | ISIG), 0u);
}

TEST(SerialPort, IsNotInheritedByStartedPrograms) {
    PseudoTerminal terminal;
    SerialPort port = open_or_fail(terminal.slave_path());
    int port_descriptors = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        auto target = std::filesystem::read_symlink(entry.path(), error);
        int fd = std::stoi(entry.path().filename().string());
        if (error || target != terminal.slave_path() || fd == terminal.slave_fd()) continue;
        ++port_descriptors;
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
    }
    EXPECT_EQ(port_descriptors, 1);
}

TEST(SerialPort, ReadTimesOutWhenNothingArrives) {
    PseudoTerminal terminal;
    SerialPort port = open_or_fail(terminal.slave_path());
    std::array<std::uint8_t, 16> buffer{};
    EXPECT_EQ(port.read(buffer).status, SerialRead::Status::Timeout);
}

// Line endings, interrupt, flow-control characters and the frame prefix must all pass
// untouched, or frames would be cut or lost.
TEST(SerialPort, PassesEveryByteUnchanged) {
    PseudoTerminal terminal;
    SerialPort port = open_or_fail(terminal.slave_path());
    std::vector<std::uint8_t> bytes = {0xFD, '\r', 0x03, 0x11, 0x13, 0x1A, 0x7F, 0x00, 0xFF, '\n'};
    terminal.write(bytes);
    EXPECT_EQ(read_exactly(port, bytes.size()), bytes);
}

TEST(SerialPort, ReadsAtMostTheBufferSize) {
    PseudoTerminal terminal;
    SerialPort port = open_or_fail(terminal.slave_path());
    std::vector<std::uint8_t> bytes(20, 0xAB);
    terminal.write(bytes);
    std::array<std::uint8_t, 8> small{};
    SerialRead read = read_past_timeouts(port, small);
    ASSERT_EQ(read.status, SerialRead::Status::Data);
    EXPECT_LE(read.count, small.size());
    EXPECT_GT(read.count, 0u);
}

// A vanished device must fail the read; a read that kept timing out or returning nothing would
// leave the reader on a dead port for good.
TEST(SerialPort, HangUpIsAnError) {
    PseudoTerminal terminal;
    SerialPort port = open_or_fail(terminal.slave_path());
    terminal.hang_up();
    std::array<std::uint8_t, 16> buffer{};
    SerialRead read = read_past_timeouts(port, buffer);
    EXPECT_EQ(read.status, SerialRead::Status::Error);
    EXPECT_FALSE(read.error.empty());
}

}  // namespace
