#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/serial/serial_port.hpp"

#if defined(__APPLE__)
#include <sys/select.h>
#else
#include <poll.h>
#endif

namespace {

constexpr int READ_TIMEOUT_MS = 5;

std::string describe_errno(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// Serial ports usually give read-write access to one group (dialout on Debian); a user outside
// it is denied, and joining the group is the remedy.
std::string describe_open_failure(const std::string& path, int error) {
    std::string message = describe_errno("cannot open " + path, error);
    struct stat node {};
    if (error != EACCES || ::stat(path.c_str(), &node) != 0) return message;
    if ((node.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) return message;
    std::vector<char> buffer(4096);
    group entry{};
    group* owner = nullptr;
    int lookup = 0;
    while ((lookup = ::getgrgid_r(node.st_gid, &entry, buffer.data(), buffer.size(), &owner)) ==
               ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    if (lookup != 0 || owner == nullptr) return message;
    return message + " (is the user in the " + owner->gr_name + " group?)";
}

enum class Readiness { Readable, Timeout, HungUp, Failed };

#if defined(__APPLE__)
// macOS's poll does not support devices; select reports a hang-up as readable, and the read
// that follows then fails or returns nothing.
Readiness wait_readable(int fd, int& error) {
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    timeval timeout{0, READ_TIMEOUT_MS * 1000};
    int ready = ::select(fd + 1, &readable, nullptr, nullptr, &timeout);
    if (ready < 0) {
        error = errno;
        return error == EINTR ? Readiness::Timeout : Readiness::Failed;
    }
    return ready == 0 ? Readiness::Timeout : Readiness::Readable;
}
#else
Readiness wait_readable(int fd, int& error) {
    pollfd entry{fd, POLLIN, 0};
    int ready = ::poll(&entry, 1, READ_TIMEOUT_MS);
    if (ready < 0) {
        error = errno;
        return error == EINTR ? Readiness::Timeout : Readiness::Failed;
    }
    if (ready == 0) return Readiness::Timeout;
    // Bytes that arrived before a hang-up are still read; the read after them reports it.
    if (entry.revents & POLLIN) return Readiness::Readable;
    if (entry.revents & POLLNVAL) {
        error = EBADF;
        return Readiness::Failed;
    }
    return Readiness::HungUp;
}
#endif

bool configure(int fd, int& error) {
    termios settings{};
    if (::tcgetattr(fd, &settings) != 0) {
        error = errno;
        return false;
    }
    ::cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | CLOCAL | CREAD;
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::cfsetispeed(&settings, B115200) != 0 || ::cfsetospeed(&settings, B115200) != 0 ||
        ::tcsetattr(fd, TCSANOW, &settings) != 0) {
        error = errno;
        return false;
    }
    return true;
}

}  // namespace

SerialPort::Opening SerialPort::open(const std::string& path) {
    // Non-blocking, so that opening never waits for a carrier and a read never blocks past
    // its timeout; never inherited by a program this one starts.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return describe_open_failure(path, errno);
    // A second reader would take every other chunk of the stream: further opens fail with
    // EBUSY until this one lets go (root's are not stopped).
    if (::ioctl(fd, TIOCEXCL) != 0) {
        std::string message = describe_errno("cannot open " + path + " exclusively", errno);
        ::close(fd);
        return message;
    }
    // From here on the port is closed as any other: out of exclusive mode first, or our own
    // next open fails as busy while some other process still holds the port.
    SerialPort port(fd);
    int error = 0;
    if (!configure(fd, error)) {
        return describe_errno("cannot set up " + path + " as a serial port", error);
    }
    return port;
}

SerialPort::SerialPort(SerialPort&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

SerialPort::~SerialPort() { close(); }

void SerialPort::close() {
    if (handle_ < 0) return;
    // The exclusive mode outlives this descriptor while another one (of anyone) stays open.
    ::ioctl(static_cast<int>(handle_), TIOCNXCL);
    ::close(static_cast<int>(handle_));
    handle_ = -1;
}

SerialRead SerialPort::read(std::span<std::uint8_t> buffer) {
    int fd = static_cast<int>(handle_);
    int error = 0;
    switch (wait_readable(fd, error)) {
        case Readiness::Timeout:
            return SerialRead::timeout();
        case Readiness::HungUp:
            return SerialRead::failure("the serial device hung up");
        case Readiness::Failed:
            return SerialRead::failure(describe_errno("waiting for serial data", error));
        case Readiness::Readable:
            break;
    }
    ssize_t count = ::read(fd, buffer.data(), buffer.size());
    if (count > 0) return SerialRead::data(static_cast<std::size_t>(count));
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
        return SerialRead::timeout();
    }
    // Readable but nothing to read: the device is gone (end of file, or EIO after a hang-up).
    if (count == 0) return SerialRead::failure("the serial device hung up");
    return SerialRead::failure(describe_errno("reading serial data", errno));
}
