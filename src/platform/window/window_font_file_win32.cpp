/*
 * Looks in the Windows fonts directory for a fixed list of sans-serif files in order of preference
 * and returns the first one that exists as a regular file.
 */
#include <windows.h>

#include <filesystem>

#include "platform/window/window_font_file.hpp"

std::optional<std::string> find_sans_serif_font_file() {
    wchar_t windows_dir[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(windows_dir, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::nullopt;
    for (const wchar_t* name : {L"segoeui.ttf", L"arial.ttf", L"tahoma.ttf"}) {
        const std::filesystem::path path = std::filesystem::path(windows_dir) / L"Fonts" / name;
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) return path.string();
    }
    return std::nullopt;
}
