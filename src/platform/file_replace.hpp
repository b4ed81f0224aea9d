#pragma once
// Moves a finished file over another in one step, so the target holds either its old or its new
// content, never a mix of both.

#include <filesystem>

enum class ReplaceResult {
    Replaced,
    // The system refused because another program holds the target open (Windows only).
    TargetInUse,
    Failed,
};

ReplaceResult replace_file(const std::filesystem::path& source,
                           const std::filesystem::path& target);
