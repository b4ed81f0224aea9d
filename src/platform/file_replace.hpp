#pragma once
// Writes a file, and moves a finished file over another in one step, so the target holds either
// its old or its new content, never a mix of both.

#include <filesystem>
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

enum class ReplaceResult {
    Replaced,
    // The system refused because another program holds the target open (Windows only).
    TargetInUse,
    Failed,
};

ReplaceResult replace_file(const std::filesystem::path& source,
                           const std::filesystem::path& target);
