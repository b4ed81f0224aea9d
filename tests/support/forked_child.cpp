/*
 * Runs a function in a forked child and carries its returned text back through a pipe. The child
 * writes the text and leaves with _exit. The parent reads until end of file and then reaps the
 * child, reporting a death by signal instead of any text.
 */
#include "support/forked_child.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace {

// Retries after EINTR and after partial writes; any other error, or a write of zero bytes, drops
// the rest.
void write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

}  // namespace

std::string in_forked_child(const std::function<std::string()>& body) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return std::string("child: pipe failed: ") + std::strerror(errno);
    pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        return std::string("child: fork failed: ") + std::strerror(errno);
    }
    if (pid == 0) {
        ::close(pipe_fds[0]);
        std::string result;
        try {
            result = body();
        } catch (const std::exception& error) {
            result = std::string("child: exception: ") + error.what();
        }
        write_all(pipe_fds[1], result);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    std::string result;
    char buffer[512];
    for (;;) {
        ssize_t n = ::read(pipe_fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // End of file comes once the child's write end is closed, at its exit.
        if (n <= 0) break;
        result.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipe_fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by signal 11, for example, gives "child: ended by signal 11".
    if (!WIFEXITED(status)) return "child: ended by signal " + std::to_string(WTERMSIG(status));
    return result;
}
