// The latency floor of the end-to-end benchmark: reads the receiver's frames from a serial device
// and presses 'a' through XTEST the moment a plate's field 0 rises above 180, releasing it when
// the field falls back. Nothing else, so its figures are what the machine itself costs.
// Usage: floor_reference <device path> [display]

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// Frame layout as read below: the prefix byte, a big-endian plate id in bytes 1 to 4, field 0 at
// byte 9, and 17 bytes in all.
constexpr std::size_t FRAME_SIZE = 17;
constexpr std::uint8_t PREFIX = 0xFD;
constexpr std::size_t FIELD_0 = 9;
constexpr std::uint8_t THRESHOLD = 180;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: floor_reference <device path> [display]\n");
        return 2;
    }
    Display* display = XOpenDisplay(argc > 2 ? argv[2] : nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "floor_reference: cannot open the X display\n");
        return 1;
    }
    // The keycode for 'a' in the server's current layout is looked up once and used for every
    // plate.
    const KeyCode key = XKeysymToKeycode(display, XK_a);
    // O_NOCTTY keeps the device from becoming the controlling terminal. O_NONBLOCK makes an empty
    // read fail with EAGAIN, which is retried below.
    const int fd = open(argv[1], O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios settings{};
    if (fd < 0 || tcgetattr(fd, &settings) != 0) {
        std::perror("floor_reference: cannot open the device");
        return 1;
    }
    // Raw mode passes bytes through unchanged, with no line buffering, echo or translation.
    cfmakeraw(&settings);
    tcsetattr(fd, TCSANOW, &settings);
    std::printf("ready\n");
    std::fflush(stdout);

    std::vector<std::uint8_t> pending;
    // A plate seen for the first time starts released, since operator[] inserts false. A first
    // frame at or below the threshold therefore sends nothing.
    std::map<std::uint32_t, bool> active;
    std::uint8_t buffer[1024];
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        // A failed poll is retried. Readiness without POLLIN, such as a hangup or an error, ends
        // the program.
        if (poll(&entry, 1, -1) < 0) continue;
        if (!(entry.revents & POLLIN)) return 0;
        const ssize_t count = read(fd, buffer, sizeof buffer);
        if (count < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (count <= 0) return 0;
        pending.insert(pending.end(), buffer, buffer + count);
        std::size_t at = 0;
        // Non-prefix bytes are skipped one at a time. A prefix with fewer than 17 bytes behind it
        // stays pending for the next read: with 20 bytes and a prefix at 5, 15 remain, so bytes 5
        // to 19 are kept.
        while (pending.size() - at >= FRAME_SIZE) {
            if (pending[at] != PREFIX) {
                ++at;
                continue;
            }
            const std::uint8_t* frame = pending.data() + at;
            // For example, FD 00 01 00 02 gives plate 0x00010002.
            const std::uint32_t plate = static_cast<std::uint32_t>(frame[1]) << 24 |
                                        static_cast<std::uint32_t>(frame[2]) << 16 |
                                        static_cast<std::uint32_t>(frame[3]) << 8 | frame[4];
            const bool now = frame[FIELD_0] > THRESHOLD;
            bool& was = active[plate];
            // Only changes are sent: a press when field 0 rises above 180, a release when it falls
            // back to 180 or lower. Every plate shares the one key.
            if (now != was) {
                was = now;
                XTestFakeKeyEvent(display, key, now ? True : False, CurrentTime);
                // The flush sends the event now instead of leaving it in Xlib's output buffer.
                XFlush(display);
            }
            at += FRAME_SIZE;
        }
        // Only the consumed bytes are dropped, so a partial frame survives into the next read.
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
    }
}
