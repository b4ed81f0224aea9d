// Start-up probe of the end-to-end benchmark: watches the X server for the first top-level window
// mapped and for the first frame drawn into it (its corner pixel no longer the black root of an
// Xvfb started with -br). Prints "ready", then "mapped <ns> 0x<window>" and "drawn <ns>", the
// nanoseconds on CLOCK_MONOTONIC. Usage: first_frame_watch [display]

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

long long monotonic_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

unsigned long corner_pixel(Display* display, Window window) {
    XImage* image = XGetImage(display, window, 2, 2, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

}  // namespace

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(argc > 1 ? argv[1] : nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "first_frame_watch: cannot open the X display\n");
        return 1;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    std::printf("ready\n");
    std::fflush(stdout);

    XEvent event;
    do {
        XNextEvent(display, &event);
    } while (event.type != MapNotify);
    const Window window = event.xmap.window;
    std::printf("mapped %lld 0x%lx\n", monotonic_ns(), window);
    std::fflush(stdout);

    while (corner_pixel(display, window) == 0) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::printf("drawn %lld\n", monotonic_ns());
    std::fflush(stdout);
    XCloseDisplay(display);
    return 0;
}
