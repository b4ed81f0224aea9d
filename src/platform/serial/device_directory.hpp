#pragma once
// Finds a serial device entry in a device directory such as "/dev" (Linux and macOS).

#include <optional>
#include <span>
#include <string>
#include <string_view>

// directory + "/" + name of the first entry, in listing order, whose name contains one of the
// patterns; entries whose name is not valid UTF-8 are skipped. None when the directory cannot
// be listed or nothing matches.
std::optional<std::string> first_entry_containing(const std::string& directory,
                                                  std::span<const std::string_view> patterns);
