#include <windows.h>

#include "platform/files/file_replace.hpp"

namespace {

// Others may go on reading and writing it, as they may with the C library's files.
HANDLE create_for_writing(const std::filesystem::path& path, DWORD disposition, DWORD flags) {
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

WriteResult open_error(DWORD error) {
    switch (error) {
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_FILENAME_EXCED_RANGE:
            return WriteResult::Refused;
        default:
            return WriteResult::Failed;
    }
}

bool write_and_close(HANDLE file, std::string_view bytes) {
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
    return written;
}

}  // namespace

WriteResult write_file(const std::filesystem::path& path, std::string_view bytes) {
    const HANDLE file = create_for_writing(path, CREATE_ALWAYS, 0);
    if (file == INVALID_HANDLE_VALUE) return open_error(GetLastError());
    return write_and_close(file, bytes) ? WriteResult::Written : WriteResult::Failed;
}

// Windows files carry no POSIX permission bits: the new file takes the folder's inherited access.
WriteResult write_new_file(const std::filesystem::path& path, std::string_view bytes,
                           std::optional<std::filesystem::perms>) {
    // Whatever holds the name, a link included, belongs to someone else: the link itself is
    // looked at, never followed.
    const HANDLE file = create_for_writing(path, CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? WriteResult::Refused
                                                                           : open_error(error);
    }
    if (write_and_close(file, bytes)) return WriteResult::Written;
    DeleteFileW(path.c_str());
    return WriteResult::Failed;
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
