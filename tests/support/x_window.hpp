#pragma once
// Finds a top-level window of another program by its title and acts on it as a window manager
// or a user would: read its size, ask it to close, take a screenshot.

#include <X11/Xlib.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct PixelColor {
    int r = 0;
    int g = 0;
    int b = 0;
    bool operator==(const PixelColor&) const = default;
};

// A window's contents as the server holds them, one colour per pixel.
struct WindowPicture {
    int width = 0;
    int height = 0;
    std::vector<PixelColor> pixels;  // row by row
    PixelColor at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

class XWindowProbe {
  public:
    explicit XWindowProbe(const std::string& display_name);
    ~XWindowProbe();
    XWindowProbe(const XWindowProbe&) = delete;
    XWindowProbe& operator=(const XWindowProbe&) = delete;

    // Waits until a mapped window with this title exists.
    std::optional<Window> wait_for_window(const std::string& title,
                                          std::chrono::milliseconds timeout);
    std::string title_of(Window window);
    // Inner width and height.
    std::pair<int, int> size_of(Window window);
    // Where the window's top-left corner lies on the screen.
    std::pair<int, int> position_of(Window window);
    // The window manager's close request (WM_DELETE_WINDOW).
    void request_close(Window window);
    // Gives the window the input focus.
    void focus(Window window);
    // The window that holds the input focus, as the server reports it.
    Window input_focus();
    // Moves the pointer to the window-relative point and clicks the left button (XTEST).
    void click(Window window, int x, int y);
    // Presses and releases the key of the keysym (XTEST), as a user typing it.
    void type_key(unsigned long keysym);
    // Only presses or only releases it.
    void press_key(unsigned long keysym, bool down);
    // Moves the pointer to the point of the screen (XTEST).
    void move_pointer(int x, int y);
    // A window property as text (STRING, UTF8_STRING) or as 32-bit values (CARDINAL); empty
    // when the window lacks it.
    std::string property_text(Window window, const char* property);
    std::vector<unsigned long> property_cardinals(Window window, const char* property);
    // One line per top-level window: id, whether it is mapped, size, title.
    std::string describe_windows();
    // The window's contents as raw pixels, to see whether the picture changed.
    std::string pixels(Window window);
    // The window's contents, colour by colour.
    WindowPicture picture(Window window);
    // The window's contents as a PNG file.
    void screenshot(Window window, const std::filesystem::path& png);
    Display* display() const { return display_; }

  private:
    Display* display_;
    std::string display_name_;
};
