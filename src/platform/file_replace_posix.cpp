#include <system_error>

#include "platform/file_replace.hpp"

ReplaceResult replace_file(const std::filesystem::path& source,
                           const std::filesystem::path& target) {
    std::error_code error;
    std::filesystem::rename(source, target, error);
    return error ? ReplaceResult::Failed : ReplaceResult::Replaced;
}
