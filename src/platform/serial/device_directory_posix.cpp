#include "platform/serial/device_directory.hpp"

#include <dirent.h>

#include <memory>

#include "text/utf8.hpp"

std::optional<std::string> first_entry_containing(const std::string& directory,
                                                  std::span<const std::string_view> patterns) {
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(directory.c_str()), ::closedir);
    if (!listing) return std::nullopt;
    while (const dirent* entry = ::readdir(listing.get())) {
        std::string_view name = entry->d_name;
        if (!is_valid_utf8(name)) continue;
        for (std::string_view pattern : patterns) {
            if (name.find(pattern) != std::string_view::npos) {
                return directory + "/" + std::string(name);
            }
        }
    }
    return std::nullopt;
}
