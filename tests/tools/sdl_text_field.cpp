// An SDL 2 window that takes text input, as a game's name field does, and prints what it gets,
// one flushed line per event, for the tests of keys arriving in real programs.
// Argument: the window title. Lines on standard output:
//   ready                       the window has the keyboard focus
//   text <UTF-8 bytes in hex>   an SDL_TEXTINPUT
//   down <scancode> <keycode> <repeat> <X keycode>
//                               an SDL_KEYDOWN (keycode: SDL's sym; repeat 1 for a repeat, else
//                               0; the X server's keycode of the key); up ... for SDL_KEYUP
// Ends when the window is closed.

#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <cstring>

namespace {

void print_hex(const char* label, const char* text) {
    std::printf("%s ", label);
    for (const char* byte = text; *byte != '\0'; ++byte) {
        std::printf("%02x", static_cast<unsigned char>(*byte));
    }
    std::printf("\n");
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    const char* title = argc > 1 ? argv[1] : "sdl text field";
    SDL_SetMainReady();
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "Error: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow(title, 0, 0, 320, 80, SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        std::fprintf(stderr, "Error: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_StartTextInput();
    // The X events come just before SDL's own events made of them: they tell the X keycode.
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    unsigned x_keycode = 0;
    bool running = true;
    while (running) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) break;
        switch (event.type) {
            case SDL_QUIT:
                running = false;
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    std::printf("ready\n");
                    std::fflush(stdout);
                }
                break;
            case SDL_TEXTINPUT:
                print_hex("text", event.text.text);
                break;
            case SDL_SYSWMEVENT:
                if (event.syswm.msg->subsystem == SDL_SYSWM_X11) {
                    const XEvent& x_event = event.syswm.msg->msg.x11.event;
                    if (x_event.type == KeyPress || x_event.type == KeyRelease) {
                        x_keycode = x_event.xkey.keycode;
                    }
                }
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                std::printf("%s %d %d %d %u\n", event.type == SDL_KEYDOWN ? "down" : "up",
                            static_cast<int>(event.key.keysym.scancode),
                            static_cast<int>(event.key.keysym.sym), event.key.repeat != 0 ? 1 : 0,
                            x_keycode);
                std::fflush(stdout);
                break;
            default:
                break;
        }
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
