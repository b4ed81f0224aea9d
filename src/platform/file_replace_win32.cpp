#include <windows.h>

#include "platform/file_replace.hpp"

WriteResult write_file(const std::filesystem::path& path, std::string_view bytes) {
    // Others may go on reading and writing it, as they may with the C library's files.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        switch (GetLastError()) {
            case ERROR_ACCESS_DENIED:
            case ERROR_WRITE_PROTECT:
            case ERROR_FILENAME_EXCED_RANGE:
                return WriteResult::Refused;
            default:
                return WriteResult::Failed;
        }
    }
    bool written = true;
    while (!bytes.empty()) {
        DWORD count = 0;
        const DWORD chunk = bytes.size() < MAXDWORD ? static_cast<DWORD>(bytes.size()) : MAXDWORD;
        if (!WriteFile(file, bytes.data(), chunk, &count, nullptr) || count == 0) {
            written = false;
            break;
        }
        bytes.remove_prefix(count);
    }
    if (!CloseHandle(file)) written = false;
    return written ? WriteResult::Written : WriteResult::Failed;
}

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
