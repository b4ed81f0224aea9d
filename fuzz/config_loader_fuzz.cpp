// Any bytes as a settings file: reading never crashes, and every record read saves to bytes
// that read back to the same record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "module/config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto record = TreadGridConfig::parse(text);
    if (!record) return 0;
    const auto saved = record->serialize();
    if (!saved) std::abort();
    const auto read_back = TreadGridConfig::parse(*saved);
    if (!read_back || !(*read_back == *record)) std::abort();
    if (*read_back->serialize() != *saved) std::abort();
    return 0;
}
