#pragma once
// A pseudo-terminal standing in for the receiver: the code under test opens slave_path() as
// its serial port, the test writes the receiver's bytes into the master side. On Windows, run
// under Wine, the slave side is a COM port that tests/wine/wine_com_ports.py links to a Linux
// pseudo-terminal and writes to on the test's behalf.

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

    // A device path, or on Windows a port name such as "COM7".
    const std::string& slave_path() const { return slave_path_; }
#ifndef _WIN32
    // The test's own descriptor of the slave side, kept open so the terminal's settings can be
    // inspected; the terminal is left as openpty made it (not raw).
    int slave_fd() const { return slave_; }
#else
    // The line settings the port has now, as the Linux side sees them, e.g.
    // "speed=115200 bits=8 parity=none stop=1 rtscts=off xonxoff=off".
    std::string line_settings() const;
#endif

    // Writes all bytes into the master side; throws when that fails.
    void write(std::span<const std::uint8_t> bytes);
    // Closes the master side, as unplugging the receiver: the slave side hangs up.
    void hang_up();

  private:
#ifndef _WIN32
    int master_ = -1;
    int slave_ = -1;
#else
    bool open_ = false;
#endif
    std::string slave_path_;
};

#ifdef _WIN32
// Whether the helper that makes the COM ports runs for this test process.
bool wine_com_ports_available();
#endif
