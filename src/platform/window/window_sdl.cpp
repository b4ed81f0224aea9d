// The program's own main() is its entry point everywhere; SDL's replacement main is not used.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "platform/window/imgui_sdl2_backend.hpp"
#include "platform/desktop/system_theme.hpp"
#include "platform/window/texture_uploader_gl.hpp"
#include "platform/window/window.hpp"
#include "platform/window/window_draw_signature.hpp"
#include "platform/window/window_fonts.hpp"
#include "platform/window/window_frame_pacing.hpp"
#include "platform/window/window_video_drivers.hpp"
#include "platform/window/window_wake_channel.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// Thrown for set-up failures and caught in run_window, which returns its message; other exceptions
// pass through.
class WindowLayerError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Appends SDL's last error text, so it must be called right after the failing SDL call, before
// another call replaces that text.
[[noreturn]] void fail(const std::string& what) {
    throw WindowLayerError(what + ": " + SDL_GetError());
}

// Without its main, SDL must be told that start-up is done; on Windows SDL_Init fails until then.
int init_sdl(Uint32 subsystems) {
    SDL_SetMainReady();
    return SDL_Init(subsystems);
}

// Owns the SDL video subsystem. As NativeWindow's first member, it is constructed first and
// destroyed last, after the window and the GL context.
class SdlVideo {
  public:
    SdlVideo() {
        // With no list, as on Windows, SDL picks the driver itself; the hint must be set before
        // SDL_Init for it to count.
        if (const auto drivers = allowed_video_drivers()) {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers->c_str());
        }
        // A settings utility has no business keeping the screen awake.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        if (init_sdl(SDL_INIT_VIDEO) != 0) fail("cannot start the video subsystem");
    }
    ~SdlVideo() { SDL_Quit(); }
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;
};

struct WindowDeleter {
    void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;

void set_icon(SDL_Window* window, const WindowIcon& icon) {
    // The pixels must be exactly width × height × 4 bytes: a 16×16 icon needs 1024. Any other size
    // skips the icon rather than reading past the data.
    if (icon.width <= 0 || icon.height <= 0 ||
        icon.rgba.size() != static_cast<std::size_t>(icon.width) * icon.height * 4) {
        return;
    }
    // The surface borrows icon.rgba rather than copying it, and it is freed once the icon is set.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.rgba.data()), icon.width,
                                           icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

WindowPtr create_window(const std::string& title, const WindowOptions& options) {
    // Attributes apply to contexts created later, so they come before the window and context. They
    // ask for a 3.2 core profile, matching the "#version 150" shaders set up in ImGuiRuntime.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The window is created hidden. lround turns fractional sizes such as 799.5 into 800.
    WindowPtr window(SDL_CreateWindow(
        title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
        static_cast<int>(std::lround(options.inner_width)),
        static_cast<int>(std::lround(options.inner_height)),
        SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN));
    // The icon is set only on a window that exists; a failed creation still reports SDL's error
    // below.
    if (window && options.icon) set_icon(window.get(), *options.icon);
    if (!window) fail("cannot create the window");
    return window;
}

class GlContext {
  public:
    explicit GlContext(SDL_Window* window) : context_(SDL_GL_CreateContext(window)) {
        if (!context_) fail("cannot create an OpenGL 3.2 core context");
        // A constructor that throws never runs its destructor, so the context is deleted here
        // before fail() throws.
        if (SDL_GL_MakeCurrent(window, context_) != 0) {
            SDL_GL_DeleteContext(context_);
            fail("cannot make the OpenGL context current");
        }
        // Waiting for the display at each swap would hold the next key drain back.
        SDL_GL_SetSwapInterval(0);
    }
    ~GlContext() { SDL_GL_DeleteContext(context_); }
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;
    SDL_GLContext get() const { return context_; }

  private:
    SDL_GLContext context_;
};

class ImGuiRuntime {
  public:
    // Must run once the GL context is current. Each failing step undoes the steps before it by
    // hand, because the destructor does not run for a throwing constructor.
    ImGuiRuntime(SDL_Window* window, SDL_GLContext context) {
        ImGui::CreateContext();
        // A null IniFilename stops ImGui from reading or writing a settings file.
        ImGui::GetIO().IniFilename = nullptr;
        fonts_ = add_window_fonts(*ImGui::GetIO().Fonts);
        if (!ImGui_ImplSDL2_InitForOpenGL(window, context)) {
            ImGui::DestroyContext();
            fail("cannot connect Dear ImGui to the window");
        }
        if (!ImGui_ImplOpenGL3_Init("#version 150")) {
            ImGui_ImplSDL2_Shutdown();
            ImGui::DestroyContext();
            throw WindowLayerError("cannot set up the OpenGL renderer");
        }
    }
    ~ImGuiRuntime() {
        ImGui_ImplOpenGL3_Shutdown();
        ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    ImGuiRuntime(const ImGuiRuntime&) = delete;
    ImGuiRuntime& operator=(const ImGuiRuntime&) = delete;
    const WindowFonts& fonts() const { return fonts_; }

  private:
    WindowFonts fonts_;
};

void apply_look(bool dark) {
    if (dark) {
        ImGui::StyleColorsDark();
    } else {
        ImGui::StyleColorsLight();
    }
}

// Everything one wait_for_events call gathered from the events it drained. failure is set only
// when the blocking wait itself failed.
struct EventBatch {
    bool quit = false;
    bool input = false;
    bool repaint = false;
    bool window_changed = false;  // shown, exposed, resized: the picture must be drawn again
    std::optional<std::string> failure;
};

// Closes the channels before SDL goes, so late requests from other threads do nothing.
struct ChannelCloser {
    std::shared_ptr<WakeChannel> repaint;
    std::shared_ptr<WakeChannel> wake_up;
    ~ChannelCloser() {
        repaint->close();
        wake_up->close();
    }
};

// The wake pushes a user event of the registered type. SDL_PushEvent may be called from any
// thread, which lets request() run off the UI thread.
std::shared_ptr<WakeChannel> make_channel(Uint32 event_type) {
    return std::make_shared<WakeChannel>([event_type] {
        SDL_Event event{};
        event.type = event_type;
        SDL_PushEvent(&event);
    });
}

// One second divided by the display's refresh rate, about 16.67 ms at 60 Hz. An unknown rate (0)
// or a failed query falls back to 60.
Clock::duration refresh_interval(SDL_Window* window) {
    SDL_DisplayMode mode{};
    const int rate = SDL_GetWindowDisplayMode(window, &mode) == 0 ? mode.refresh_rate : 0;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(1)) /
           (rate > 0 ? rate : 60);
}

// Merges the app's wake-up time into the pacing wait. A poll stays a poll; otherwise the earlier
// of the two deadlines wins, and with no pacing deadline `at` becomes the deadline.
FramePacing::Wait earliest(FramePacing::Wait wait, std::optional<Clock::time_point> at) {
    if (at && !wait.poll && (!wait.until || *at < *wait.until)) wait.until = at;
    return wait;
}

class NativeWindow {
  public:
    // Members start in declaration order: video_, then the window, the GL context and ImGui, each
    // needing the one before. SDL_RegisterEvents(2) reserves two consecutive user event types, and
    // the second one is for wake-ups.
    NativeWindow(const std::string& title, const WindowOptions& options)
        : window_(create_window(title, options)),
          gl_(window_.get()),
          imgui_(window_.get(), gl_.get()),
          repaint_event_(SDL_RegisterEvents(2)),
          wake_up_event_(repaint_event_ + 1) {
        // SDL_RegisterEvents returns (Uint32)-1 when no event types are left.
        if (repaint_event_ == static_cast<Uint32>(-1)) fail("cannot register the wake-up events");
        // Shown only once ready, so it never appears blank or without its icon.
        SDL_ShowWindow(window_.get());
    }

    // Returns an error message, or nothing once the user closes the window. Each pass waits for
    // events, lets the app handle wake-ups and asks FramePacing whether to draw. A rendered frame
    // is still kept off the screen when its signature matches the one last shown.
    std::optional<std::string> run(const AppCreator& create_app) {
        const ChannelCloser channels{make_channel(repaint_event_), make_channel(wake_up_event_)};
        const RepaintRequester repaint(channels.repaint);
        const auto theme = create_system_theme([repaint] { repaint.request_repaint(); });
        GlTextureUploader textures;

        bool dark = theme->prefers_dark();
        apply_look(dark);
        FramePacing pacing(refresh_interval(window_.get()));
        // Forces the first frame, and any frame after a window event, onto the screen even when
        // its signature equals last_drawn_.
        bool must_draw = true;

        const std::unique_ptr<WindowApp> app =
            create_app(CreationContext{repaint, WakeRequester(channels.wake_up), textures});
        std::optional<Clock::time_point> app_wake_at;
        for (;;) {
            // Cleared before each wait. Key presses always mark the batch as input, and frame_due
            // always draws for input, so none are dropped.
            key_downs_.clear();
            const EventBatch events = wait_for_events(earliest(pacing.next_wait(), app_wake_at));
            if (events.failure) return events.failure;
            if (events.quit) return std::nullopt;
            must_draw = must_draw || events.window_changed;
            // Rearmed before on_wake_up, so a wake request made during or after the handler pushes
            // a fresh event instead of collapsing into one already answered.
            channels.wake_up->rearm();
            app_wake_at = app->on_wake_up(Clock::now());
            // Wake-ups alone do not draw; app_wake_at shapes the next wait instead.
            if (!pacing.frame_due(events.input, events.repaint, Clock::now())) continue;

            // Rearmed at the start of the frame, so repaint requests from update() onward bring
            // another frame.
            channels.repaint->rearm();
            // The theme is read only on drawn frames. Its callback requests a repaint, so a change
            // is picked up by the next frame.
            if (theme->prefers_dark() != dark) {
                dark = !dark;
                apply_look(dark);
            }
            // ImGui needs this order: the backends' NewFrame calls, then ImGui::NewFrame, the
            // app's widgets, and Render, which produces the draw data signed below.
            ImGui_ImplOpenGL3_NewFrame();
            ImGui_ImplSDL2_NewFrame();
            ImGui::NewFrame();
            app->update(FrameContext{key_downs_, dark, imgui_.fonts().body, imgui_.fonts().heading,
                                     textures, repaint});
            ImGui::Render();
            // A frame that looks like the one on screen is not drawn again: most repaints
            // while plates stream change nothing visible, and drawing is most of the cost.
            const DrawSignature signature = sign_draw(*ImGui::GetDrawData(), textures.uploads());
            // last_drawn_ is only compared once must_draw has gone false, that is, after a first
            // frame was drawn.
            if (!must_draw && signature == last_drawn_) continue;
            render();
            SDL_GL_SwapWindow(window_.get());
            last_drawn_ = signature;
            must_draw = false;
        }
    }

  private:
    // Waits in one of the three ways FramePacing::Wait describes: poll, block until any event, or
    // block until a deadline. After the first event the whole queue is drained, so one batch
    // covers everything pending.
    EventBatch wait_for_events(const FramePacing::Wait& wait) {
        EventBatch batch;
        SDL_Event event;
        bool have_event = false;
        if (wait.poll) {
            have_event = SDL_PollEvent(&event) == 1;
        } else if (!wait.until) {
            if (SDL_WaitEvent(&event) != 1) {
                // Only the blocking wait can fail; this message becomes run()'s return value.
                batch.failure = std::string("waiting for window events failed: ") + SDL_GetError();
                return batch;
            }
            have_event = true;
        } else {
            // SDL waits in whole milliseconds; the rest is slept, so that a deadline (a key
            // drain, say) is met to the microsecond rather than up to a millisecond late.
            const auto whole =
                std::chrono::floor<std::chrono::milliseconds>(*wait.until - Clock::now());
            // With 2.7 ms left, SDL waits 2 ms. If no event came and less than 1 ms remains, the
            // last 0.7 ms is slept and the queue is polled once more. A deadline already past
            // skips both waits.
            have_event = whole.count() > 0 &&
                         SDL_WaitEventTimeout(&event, static_cast<int>(whole.count())) == 1;
            if (!have_event && *wait.until - Clock::now() < std::chrono::milliseconds(1)) {
                std::this_thread::sleep_until(*wait.until);
            }
            if (!have_event) have_event = SDL_PollEvent(&event) == 1;
        }
        while (have_event) {
            take_event(event, batch);
            have_event = SDL_PollEvent(&event) == 1;
        }
        return batch;
    }

    void take_event(const SDL_Event& event, EventBatch& batch) {
        // Wake-up events carry nothing to draw. The loop calls on_wake_up after every wait anyway,
        // so these events only end the wait and do not count as input.
        if (event.type == wake_up_event_) return;
        if (event.type == repaint_event_) {
            batch.repaint = true;
            return;
        }
        // Every other event goes to ImGui's backend first, close requests included.
        ImGui_ImplSDL2_ProcessEvent(&event);
        // A close event for another window ID is not a quit; it counts as a window change.
        if (event.type == SDL_QUIT ||
            (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
             event.window.windowID == SDL_GetWindowID(window_.get()))) {
            batch.quit = true;
            return;
        }
        if (event.type == SDL_WINDOWEVENT) batch.window_changed = true;
        if (event.type == SDL_KEYDOWN) {
            const Uint16 mod = event.key.keysym.mod;
            key_downs_.push_back(KeyDown{event.key.keysym.sym, event.key.repeat != 0,
                                         (mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0,
                                         (mod & KMOD_ALT) != 0, (mod & KMOD_GUI) != 0});
        }
        // Anything that reaches here counts as input, window events included, and so starts the
        // settle frames.
        batch.input = true;
    }

    // The drawable size is in pixels, so the viewport also fits high-DPI displays.
    void render() {
        int width = 0;
        int height = 0;
        SDL_GL_GetDrawableSize(window_.get(), &width, &height);
        glViewport(0, 0, width, height);
        // sign_draw hashes this colour as well, so a theme change is never skipped as an unchanged
        // frame.
        const ImVec4 background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
        glClearColor(background.x, background.y, background.z, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    }

    // Declaration order sets construction order, and destruction runs in reverse, so SDL outlives
    // the window, which outlives the context and ImGui.
    SdlVideo video_;
    WindowPtr window_;
    GlContext gl_;
    ImGuiRuntime imgui_;
    Uint32 repaint_event_;
    Uint32 wake_up_event_;
    std::vector<KeyDown> key_downs_;
    DrawSignature last_drawn_;  // meaningful once a frame was drawn
};

}  // namespace

void prepare_window_layer() {
    // SDL looks for the session bus once, at its first initialisation, and keeps the answer;
    // what its video part needs later is then already there.
    init_sdl(0);
}

// Set-up errors come back as the returned message. The window lives in an optional so that its
// construction can be tried inside the try block, and it is destroyed when this function returns.
std::optional<std::string> run_window(const std::string& title, const WindowOptions& options,
                                      const AppCreator& create_app) {
    std::optional<NativeWindow> window;
    try {
        window.emplace(title, options);
    } catch (const WindowLayerError& error) {
        return error.what();
    }
    return window->run(create_app);
}
