#include <windows.h>

#include "platform/file_replace.hpp"

ReplaceResult replace_file(const std::filesystem::path& source,
                           const std::filesystem::path& target) {
    if (MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        return ReplaceResult::Replaced;
    }
    switch (GetLastError()) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return ReplaceResult::TargetInUse;
        default:
            return ReplaceResult::Failed;
    }
}
