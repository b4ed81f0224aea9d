#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/files/file_open_posix.hpp"
#include "platform/files/file_replace.hpp"

namespace {

int system_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

WriteResult open_error(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
        case EROFS:
        case ENAMETOOLONG:
            return WriteResult::Refused;
        default:
            return WriteResult::Failed;
    }
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

}  // namespace

OpenFunction open_for_writing = system_open;

WriteResult write_file(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = open_for_writing(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return open_error(errno);
    bool written = write_all(fd, bytes);
    // Some file systems report a failed write only here.
    if (::close(fd) != 0) written = false;
    return written ? WriteResult::Written : WriteResult::Failed;
}

WriteResult write_new_file(const std::filesystem::path& path, std::string_view bytes,
                           std::optional<std::filesystem::perms> permissions) {
    // Whatever holds the name, a link planted there included, belongs to someone else.
    const int fd =
        open_for_writing(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return errno == EEXIST || errno == ELOOP ? WriteResult::Refused : open_error(errno);
    }
    // On the descriptor: by name, a link put in the file's place would have its target changed.
    bool written = !permissions || ::fchmod(fd, static_cast<mode_t>(*permissions) & 07777) == 0;
    written = written && write_all(fd, bytes);
    if (::close(fd) != 0) written = false;
    if (written) return WriteResult::Written;
    ::unlink(path.c_str());
    return WriteResult::Failed;
}

ReplaceResult replace_file(const std::filesystem::path& source,
                           const std::filesystem::path& target) {
    std::error_code error;
    std::filesystem::rename(source, target, error);
    return error ? ReplaceResult::Failed : ReplaceResult::Replaced;
}
