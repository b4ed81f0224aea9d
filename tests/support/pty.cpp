/*
 * Opens a pseudo-terminal pair with openpty and keeps both descriptors: the test writes into the
 * master, and the code under test opens the slave by its path. hang_up closes only the master and
 * marks it -1, and the destructor calls it before closing the slave, so an earlier hang_up is not
 * repeated.
 */
#include "support/pty.hpp"

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

PseudoTerminal::PseudoTerminal() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        throw std::runtime_error(std::string("openpty failed: ") + std::strerror(errno));
    }
    slave_path_ = name;
    // A program the test starts must not hold the master: closing it would hang up nothing.
    ::fcntl(master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PseudoTerminal::~PseudoTerminal() {
    hang_up();
    if (slave_ >= 0) ::close(slave_);
}

void PseudoTerminal::write(std::span<const std::uint8_t> bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        // A write may take fewer bytes than asked; the loop goes on from written until the whole
        // span is out, and a zero count is treated as failure.
        ssize_t count = ::write(master_, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            throw std::runtime_error(std::string("writing to the pseudo-terminal failed: ") +
                                     std::strerror(errno));
        }
        written += static_cast<std::size_t>(count);
    }
}

void PseudoTerminal::hang_up() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}
