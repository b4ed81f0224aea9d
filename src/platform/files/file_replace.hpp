#pragma once
// Writes a file, and moves a finished file over another in one step, so the target holds either
// its old or its new content, never a mix of both.

#include <filesystem>
#include <optional>
#include <string_view>

enum class WriteResult {
    Written,
    // The folder takes no new file of that name: no permission, a read-only file system, a name
    // too long. A file already there may still be writable.
    Refused,
    // Anything else: no space, a quota, an I/O error. What was written may be cut short.
    Failed,
};

// Creates or truncates the file and writes the bytes; a failed write shows at the latest when
// the file is closed.
WriteResult write_file(const std::filesystem::path& path, std::string_view bytes);

// Creates a file that is not there yet, not even as a link, and writes the bytes; on POSIX it
// gets the permission bits given. A name already taken is Refused and left as it is; a failed
// write removes the file it created.
WriteResult write_new_file(const std::filesystem::path& path, std::string_view bytes,
                           std::optional<std::filesystem::perms> permissions);

enum class ReplaceResult {
    Replaced,
    // The system refused because another program holds the target open (Windows only).
    TargetInUse,
    Failed,
};

ReplaceResult replace_file(const std::filesystem::path& source,
                           const std::filesystem::path& target);
