#include <nlohmann/json.hpp>
#include <system_error>

#include "module/config.hpp"
#include "platform/files/file_replace.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int MAX_LINK_HOPS = 40;

// The file a save has to replace: through symbolic links, so a link stays a link.
std::optional<fs::path> final_target(fs::path path) {
    for (int hop = 0; hop < MAX_LINK_HOPS; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error))) return path;
        const fs::path link = fs::read_symlink(path, error);
        if (error) return std::nullopt;
        path = link.is_absolute() ? link : path.parent_path() / link;
    }
    return std::nullopt;
}

bool write_in_place(const fs::path& target, const std::string& bytes) {
    return write_file(target, bytes) == WriteResult::Written;
}

// Writes a temporary file beside the target and renames it over the target, so a full disk or
// a crash mid-save never leaves a truncated settings file. No fsync: saves run on the
// user-interface thread, as often as once per frame while a slider moves.
// A folder that takes no new file (read-only, or something in the way of the temporary name)
// may still hold a writable settings file: that one is written in place, or no save would
// ever persist. Any other failure (no space, an I/O error) keeps the old file: written in
// place, it would be cut.
bool replace_contents(const fs::path& target, const std::string& bytes) {
    fs::path temporary = target;
    temporary += ".tmp";
    std::error_code error;
    const fs::file_status left_over = fs::symlink_status(temporary, error);
    if (fs::exists(left_over)) {
        // A regular one was left by a save that was cut short; anything else is not ours.
        if (!fs::is_regular_file(left_over) || !fs::remove(temporary, error)) {
            return write_in_place(target, bytes);
        }
    }

    // The old file's permission bits, so a private file stays private.
    const fs::file_status old = fs::status(target, error);
    const auto permissions = fs::exists(old) ? std::optional(old.permissions()) : std::nullopt;
    switch (write_new_file(temporary, bytes, permissions)) {
        case WriteResult::Written:
            break;
        case WriteResult::Refused:
            return write_in_place(target, bytes);
        case WriteResult::Failed:
            return false;
    }

    const auto discard = [&] {
        fs::remove(temporary, error);
        return false;
    };
    switch (replace_file(temporary, target)) {
        case ReplaceResult::Replaced:
            return true;
        case ReplaceResult::TargetInUse:
            discard();
            return write_in_place(target, bytes);
        case ReplaceResult::Failed:
            break;
    }
    return discard();
}

}  // namespace

std::optional<std::string> TreadGridConfig::serialize() const {
    // Ordered, so the members come out as thresholds, key_assignments, language.
    nlohmann::ordered_json document = nlohmann::ordered_json::object();
    auto& threshold_entries = document["thresholds"] = nlohmann::ordered_json::object();
    for (const auto& [id, threshold] : thresholds) threshold_entries[id] = threshold;
    auto& key_entries = document["key_assignments"] = nlohmann::ordered_json::object();
    for (const auto& [id, key] : key_assignments) key_entries[id] = key;
    document["language"] = language_json_name(language);
    try {
        return document.dump(2);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;  // a text that is not valid UTF-8
    }
}

bool TreadGridConfig::auto_save(const fs::path& path) const {
    try {
        const auto bytes = serialize();
        if (!bytes) return false;
        const auto target = final_target(path);
        return target && replace_contents(*target, *bytes);
    } catch (const std::exception&) {
        return false;
    }
}
