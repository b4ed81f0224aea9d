/*
 * Holds a connection of its own and installs an error handler that swallows X errors, so requests
 * on windows that vanish mid-walk do not end the process. Windows are found by a depth-first walk
 * from the root, matching the _NET_WM_NAME title of viewable windows and polling every 20 ms until
 * a deadline. Pointer and key input go through XTEST fakes, each followed by a round trip so the
 * server has processed it before the call returns; click and type_key pause 50 ms between steps.
 * Contents come from XGetImage, either as raw bytes for comparison or converted pixel by pixel
 * through the visual's colour masks, and screenshot runs the external import command.
 */
#include "support/x_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Windows of the program under test come and go while the tree is walked; a request on one
// that has just gone is not a failure of the test.
int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// XQueryTree lists children bottom to top; each child is tested before its own subtree is
// searched, and a child that does not match is still descended into, so the first match in that
// order wins. IsViewable requires the window and all its ancestors to be mapped.
std::optional<Window> find_mapped_window(Display* display, Window parent, const std::string& title,
                                         XWindowProbe& probe) {
    Window root = 0;
    Window parent_of = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &parent_of, &children, &count)) return std::nullopt;
    // The children are copied before the Xlib buffer is freed; with no children the pointer may be
    // null and the vector stays empty.
    std::vector<Window> windows(children, children + count);
    if (children) XFree(children);
    for (Window window : windows) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) &&
            attributes.map_state == IsViewable && probe.title_of(window) == title) {
            return window;
        }
        if (auto found = find_mapped_window(display, window, title, probe)) return found;
    }
    return std::nullopt;
}

}  // namespace

XWindowProbe::XWindowProbe(const std::string& display_name)
    : display_(XOpenDisplay(display_name.c_str())), display_name_(display_name) {
    if (!display_) throw std::runtime_error("cannot open display " + display_name);
    // The Xlib error handler is process-wide, so errors on every connection of the process are
    // ignored from here on, not only those of display_.
    XSetErrorHandler(ignore_x_errors);
}

XWindowProbe::~XWindowProbe() { XCloseDisplay(display_); }

std::optional<Window> XWindowProbe::wait_for_window(const std::string& title,
                                                    std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // A zero or negative timeout returns none without searching once.
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto window = find_mapped_window(display_, DefaultRootWindow(display_), title, *this)) {
            return window;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::nullopt;
}

// A window that sets only WM_NAME has an empty title here and is never found by wait_for_window.
std::string XWindowProbe::title_of(Window window) { return property_text(window, "_NET_WM_NAME"); }

std::string XWindowProbe::describe_windows() {
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Unlike find_mapped_window this lists only the root's direct children, one line each.
    if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
        return "the window tree cannot be read\n";
    }
    std::vector<Window> windows(children, children + count);
    if (children) XFree(children);
    std::string lines;
    for (Window window : windows) {
        XWindowAttributes attributes{};
        if (!XGetWindowAttributes(display_, window, &attributes)) continue;
        lines += std::to_string(window) +
                 (attributes.map_state == IsViewable ? " mapped " : " unmapped ") +
                 std::to_string(attributes.width) + "x" + std::to_string(attributes.height) +
                 " \"" + title_of(window) + "\"\n";
    }
    // "none" also covers the case where every child vanished before its attributes could be read.
    return lines.empty() ? "none\n" : lines;
}

std::pair<int, int> XWindowProbe::size_of(Window window) {
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window, &attributes);
    return {attributes.width, attributes.height};
}

std::pair<int, int> XWindowProbe::position_of(Window window) {
    int x = 0;
    int y = 0;
    Window child = 0;
    // Translating the window's own (0, 0) into root coordinates gives its top-left corner on the
    // screen; the child window found at that point is not used.
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y};
}

// A client message of type WM_PROTOCOLS whose first datum is WM_DELETE_WINDOW; with no event mask
// and no propagation it goes to the client that created the window.
void XWindowProbe::request_close(Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window, False, NoEventMask, &event);
    // Flush rather than sync: the call returns once the message is sent, not after the target has
    // acted on it.
    XFlush(display_);
}

void XWindowProbe::focus(Window window) {
    XRaiseWindow(display_, window);
    // Raising first keeps the window on top of others; RevertToParent moves the focus to the
    // parent if the window becomes unviewable.
    XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    XSync(display_, False);
}

Window XWindowProbe::input_focus() {
    Window focused = 0;
    int revert_to = 0;
    XGetInputFocus(display_, &focused, &revert_to);
    return focused;
}

// (x, y) is relative to the window and is translated to root coordinates, because XTEST motion
// takes screen coordinates; screen -1 means the pointer's current screen.
void XWindowProbe::click(Window window, int x, int y) {
    int root_x = 0;
    int root_y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &root_x, &root_y,
                          &child);
    XTestFakeMotionEvent(display_, -1, root_x, root_y, CurrentTime);
    XSync(display_, False);
    // The pauses give the client time to see the pointer over the point before the press, and the
    // press before the release.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    XSync(display_, False);
}

void XWindowProbe::type_key(unsigned long keysym) {
    // Only the keycode is faked and no modifier is pressed, so the client resolves it with
    // whatever modifiers and group are already active; a keysym the mapping lacks yields keycode
    // 0.
    const KeyCode keycode = XKeysymToKeycode(display_, keysym);
    XTestFakeKeyEvent(display_, keycode, True, CurrentTime);
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    XTestFakeKeyEvent(display_, keycode, False, CurrentTime);
    XSync(display_, False);
}

void XWindowProbe::press_key(unsigned long keysym, bool down) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), down ? True : False,
                      CurrentTime);
    XSync(display_, False);
}

void XWindowProbe::move_pointer(int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
}

std::string XWindowProbe::property_text(Window window, const char* property) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string text;
    // The length is counted in 32-bit units, so at most 4096 bytes are read; for format 8
    // properties items equals the byte count, and longer text is cut off.
    if (XGetWindowProperty(display_, window, XInternAtom(display_, property, False), 0, 1024, False,
                           AnyPropertyType, &type, &format, &items, &after, &data) == Success &&
        data) {
        text.assign(reinterpret_cast<char*>(data), items);
        XFree(data);
    }
    return text;
}

std::vector<unsigned long> XWindowProbe::property_cardinals(Window window, const char* property) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    // At most 1 << 20 values are read, and only when the property's type is CARDINAL.
    if (XGetWindowProperty(display_, window, XInternAtom(display_, property, False), 0, 1 << 20,
                           False, XA_CARDINAL, &type, &format, &items, &after, &data) == Success &&
        data) {
        // Format 32 arrives as longs on the client side.
        const auto* longs = reinterpret_cast<const unsigned long*>(data);
        values.assign(longs, longs + items);
        XFree(data);
    }
    return values;
}

std::string XWindowProbe::pixels(Window window) {
    const auto [width, height] = size_of(window);
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return {};
    // bytes_per_line includes any row padding, so the string is meant for comparing two reads of
    // the same window, not for decoding.
    std::string data(image->data, static_cast<std::size_t>(image->bytes_per_line) *
                                      static_cast<std::size_t>(image->height));
    XDestroyImage(image);
    return data;
}

namespace {

// The 8 bits of a channel from a pixel value and the channel's mask in the visual.
int channel(unsigned long pixel, unsigned long mask) {
    // A visual without the channel gives 0. For mask 0xff0000 the shift is 16 and top is 0xff, so
    // pixel 0x12ab34 gives 0x12 * 255 / 255 = 18; for a five-bit mask 0xf800 top is 31, so 31 maps
    // to 255 and 16 to 131.
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const unsigned long top = mask >> shift;
    return static_cast<int>(((pixel >> shift) & top) * 255 / top);
}

}  // namespace

// If the image cannot be read the picture stays 0 by 0 with no pixels; otherwise pixels are stored
// row by row, matching WindowPicture::at.
WindowPicture XWindowProbe::picture(Window window) {
    const auto [width, height] = size_of(window);
    WindowPicture picture;
    XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (!image) return picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            picture.pixels.push_back({channel(pixel, image->red_mask),
                                      channel(pixel, image->green_mask),
                                      channel(pixel, image->blue_mask)});
        }
    }
    XDestroyImage(image);
    return picture;
}

void XWindowProbe::screenshot(Window window, const std::filesystem::path& png) {
    // The path is wrapped in single quotes for the shell; any nonzero exit status throws with the
    // full command in the message.
    const std::string command = "import -display " + display_name_ + " -window " +
                                std::to_string(window) + " '" + png.string() + "'";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("screenshot failed: " + command);
}
