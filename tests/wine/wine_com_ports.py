#!/usr/bin/env python3
"""COM ports for the Windows tests under Wine: each one a Linux pseudo-terminal whose slave side
a link in the prefix's dosdevices folder makes \\\\.\\COMn, written to on the tests' behalf.

A test asks by writing a file "<pid>-<n>.request", one line, into the request folder; the answer
comes back as "<pid>-<n>.answer" (written under another name, then renamed), starting with "ok"
or "error". Requests:
  open               a new pseudo-terminal; the answer names its port, e.g. "ok COM7"
  write PORT HEX     writes the bytes into the master side
  settings PORT      the line settings the port has now
  hangup PORT        closes the master side, as unplugging the receiver, and removes the link
  close PORT         hangs up if need be and gives the port number back
"""

import argparse
import fcntl
import os
import pty
import signal
import struct
import sys
import termios
import time
import tty

FIRST_PORT = 7  # Wine links com1 to com4 to the machine's serial ports itself
LAST_PORT = 256

# Linux's struct termios2: four flag words, the line discipline, 19 control characters, then the
# input and output speeds in bits per second.
TERMIOS2 = struct.Struct("=4IB19s2I")
TCGETS2 = 0x80000000 | (TERMIOS2.size << 16) | (ord("T") << 8) | 0x2A


class Ports:
    def __init__(self, dosdevices):
        self.dosdevices = dosdevices
        self.open = {}  # "COM7" -> [master fd or None, slave fd, link]

    def link(self, number):
        return os.path.join(self.dosdevices, "com%d" % number)

    def handle(self, words):
        command, args = words[0], words[1:]
        if command == "open":
            return self.new_port()
        port = self.open.get(args[0] if args else "")
        if port is None:
            raise ValueError("no such port: %s" % " ".join(args))
        if command == "write":
            data = bytes.fromhex(args[1])
            if port[0] is None:
                raise ValueError("%s was hung up" % args[0])
            while data:
                data = data[os.write(port[0], data):]
            return ""
        if command == "settings":
            return describe(port[1])
        if command == "hangup":
            self.hang_up(port)
            return ""
        if command == "close":
            self.hang_up(port)
            os.close(port[1])
            del self.open[args[0]]
            return ""
        raise ValueError("unknown request: %s" % command)

    def new_port(self):
        taken = {name for name in self.open}
        for number in range(FIRST_PORT, LAST_PORT + 1):
            name = "COM%d" % number
            if name in taken or os.path.lexists(self.link(number)):
                continue
            master, slave = pty.openpty()
            # A COM port hands over bytes as they come; the line discipline would keep them
            # until a line end.
            tty.setraw(slave)
            os.symlink(os.ttyname(slave), self.link(number))
            self.open[name] = [master, slave, self.link(number)]
            return name
        raise ValueError("no free COM port number")

    @staticmethod
    def hang_up(port):
        if port[0] is not None:
            os.close(port[0])
            port[0] = None
        # The pseudo-terminal's number may be given to another one: the old port name must
        # not lead there.
        if os.path.lexists(port[2]):
            os.unlink(port[2])

    def remove_all(self):
        for port in self.open.values():
            self.hang_up(port)


def line_speed(fd):
    """The output speed in bits per second. Wine 10 sets the rate as a number through termios2
    (BOTHER), which no classic speed code of tcgetattr names; the kernel keeps the number for
    classic codes too."""
    return TERMIOS2.unpack(fcntl.ioctl(fd, TCGETS2, bytes(TERMIOS2.size)))[-1]


def describe(fd):
    attributes = termios.tcgetattr(fd)
    cflag, iflag = attributes[2], attributes[0]
    bits = {termios.CS5: 5, termios.CS6: 6, termios.CS7: 7, termios.CS8: 8}[cflag & termios.CSIZE]
    parity = "none"
    if cflag & termios.PARENB:
        parity = "odd" if cflag & termios.PARODD else "even"
    return "speed=%d bits=%d parity=%s stop=%d rtscts=%s xonxoff=%s" % (
        line_speed(fd),
        bits, parity, 2 if cflag & termios.CSTOPB else 1,
        "on" if cflag & termios.CRTSCTS else "off",
        "on" if iflag & (termios.IXON | termios.IXOFF) else "off")


def request_order(name):
    pid, number = name[:-len(".request")].split("-")
    return int(pid), int(number)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--prefix", required=True, help="the WINEPREFIX the tests run in")
    parser.add_argument("--requests", required=True, help="the folder the tests ask in")
    options = parser.parse_args()
    ports = Ports(os.path.join(options.prefix, "dosdevices"))

    def end(*_):
        ports.remove_all()
        sys.exit(0)

    signal.signal(signal.SIGTERM, end)
    signal.signal(signal.SIGINT, end)
    while True:
        names = sorted((n for n in os.listdir(options.requests) if n.endswith(".request")),
                       key=request_order)
        for name in names:
            path = os.path.join(options.requests, name)
            with open(path, "rb") as request:
                text = request.read().decode()
            if not text.endswith("\n"):
                continue  # still being written
            words = text.split()
            os.unlink(path)
            try:
                answer = ("ok " + ports.handle(words)).rstrip()
            except (OSError, ValueError, IndexError) as error:
                answer = "error %s" % error
            base = os.path.join(options.requests, name[:-len(".request")])
            with open(base + ".answer.draft", "w") as draft:
                draft.write(answer)
            os.rename(base + ".answer.draft", base + ".answer")
        if not names:
            time.sleep(0.0005)


if __name__ == "__main__":
    main()
