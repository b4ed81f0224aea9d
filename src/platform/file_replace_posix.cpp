#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/file_open_posix.hpp"
#include "platform/file_replace.hpp"

namespace {

int system_open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

}  // namespace

OpenFunction open_for_writing = system_open;

WriteResult write_file(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = open_for_writing(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        switch (errno) {
            case EACCES:
            case EPERM:
            case EROFS:
            case ENAMETOOLONG:
                return WriteResult::Refused;
            default:
                return WriteResult::Failed;
        }
    }
    bool written = true;
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            written = false;
            break;
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    // Some file systems report a failed write only here.
    if (::close(fd) != 0) written = false;
    return written ? WriteResult::Written : WriteResult::Failed;
}

ReplaceResult replace_file(const std::filesystem::path& source,
                           const std::filesystem::path& target) {
    std::error_code error;
    std::filesystem::rename(source, target, error);
    return error ? ReplaceResult::Failed : ReplaceResult::Replaced;
}
