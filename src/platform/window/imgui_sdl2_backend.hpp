#pragma once
// Dear ImGui's SDL2 backend, whose header took the name imgui_impl_sdl2.h in 1.87.

#if __has_include(<imgui_impl_sdl2.h>)
#include <imgui_impl_sdl2.h>
#else
#include <imgui_impl_sdl.h>
#endif
