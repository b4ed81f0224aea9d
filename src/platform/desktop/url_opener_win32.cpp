/*
 * Opens an address through the Windows shell after converting its UTF-8 text to UTF-16.
 */
#include <windows.h>

#include <shellapi.h>

#include <cstdint>
#include <string>

#include "platform/desktop/url_opener.hpp"

namespace {

class ShellUrlOpener final : public UrlOpener {
  public:
    bool open(const std::string& url) override {
        // The first call only measures. MB_ERR_INVALID_CHARS makes malformed UTF-8 fail with 0, so
        // such an address is refused before anything starts.
        const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, url.data(),
                                               static_cast<int>(url.size()), nullptr, 0);
        if (length <= 0) return false;
        std::wstring wide(static_cast<std::size_t>(length), L'\0');
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, url.data(), static_cast<int>(url.size()),
                            wide.data(), length);
        // ShellExecuteW hands the address to the default browser and does not wait for it.
        const HINSTANCE result =
            ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        // ShellExecuteW reports failure as a value of 32 or less.
        return reinterpret_cast<std::intptr_t>(result) > 32;
    }
};

}  // namespace

UrlOpener& default_url_opener() {
    static ShellUrlOpener opener;
    return opener;
}
