// The memory and start-up reference of the end-to-end benchmark: the toolkit alone (SDL2,
// OpenGL 3.2 core, Dear ImGui) in one window drawing one label, a frame per batch of events.

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>

#include <cstdio>

#include "platform/window/imgui_sdl2_backend.hpp"

// The window is drawn once before any event arrives, then once after each batch of events, until a
// quit event is seen.
int main(int, char**) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    // A 3.2 core context, the version whose shading language is the "#version 150" given to the
    // OpenGL backend below.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window =
        SDL_CreateWindow("bare_window", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 800, 600,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    // A context is asked for only when the window exists, so either failure reports through the
    // same SDL_GetError message.
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (context == nullptr) {
        std::fprintf(stderr, "bare_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_MakeCurrent(window, context);
    // Interval 0 turns off vertical sync, so a swap never waits for the display's refresh.
    SDL_GL_SetSwapInterval(0);
    ImGui::CreateContext();
    // With no ini file, ImGui neither reads nor writes window settings on disk.
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::StyleColorsLight();
    ImGui_ImplSDL2_InitForOpenGL(window, context);
    ImGui_ImplOpenGL3_Init("#version 150");

    for (bool quit = false; !quit;) {
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplSDL2_NewFrame();
        ImGui::NewFrame();
        // Position and size set before Begin make the ImGui window cover the whole display every
        // frame.
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("bare", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::TextUnformatted("bare window");
        ImGui::End();
        ImGui::Render();
        int width = 0;
        int height = 0;
        SDL_GL_GetDrawableSize(window, &width, &height);
        glViewport(0, 0, width, height);
        // The clear uses the style's window background with alpha forced to 1, so the area around
        // the ImGui window matches it.
        const ImVec4 background = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
        glClearColor(background.x, background.y, background.z, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        SDL_GL_SwapWindow(window);

        SDL_Event event;
        // Blocks until an event arrives; a failed wait ends the loop and goes straight to
        // shutdown.
        if (SDL_WaitEvent(&event) != 1) break;
        // The waited event is handled first, then everything already queued, so a burst of events
        // costs one frame. A quit anywhere in the batch ends the loop after the batch.
        do {
            ImGui_ImplSDL2_ProcessEvent(&event);
            quit |= event.type == SDL_QUIT;
        } while (SDL_PollEvent(&event) == 1);
    }
    // Teardown runs in the reverse order of set-up: backends, then ImGui, then the GL context,
    // window and SDL.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
