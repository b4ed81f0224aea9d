#pragma once
// A pseudo-terminal standing in for the receiver: the code under test opens slave_path() as
// its serial port, the test writes the receiver's bytes into the master side.

#include <cstdint>
#include <span>
#include <string>

class PseudoTerminal {
  public:
    // Throws std::runtime_error when no pseudo-terminal can be had.
    PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;
    ~PseudoTerminal();

    const std::string& slave_path() const { return slave_path_; }
    // The test's own descriptor of the slave side, kept open so the terminal's settings can be
    // inspected; the terminal is left as openpty made it (not raw).
    int slave_fd() const { return slave_; }

    // Writes all bytes into the master side; throws when that fails.
    void write(std::span<const std::uint8_t> bytes);
    // Closes the master side, as unplugging the receiver: the slave side hangs up.
    void hang_up();

  private:
    int master_ = -1;
    int slave_ = -1;
    std::string slave_path_;
};
