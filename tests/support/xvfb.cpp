/*
 * Starts Xvfb as a child with -displayfd, so the server picks a free display number and writes it
 * to a pipe that the parent reads within START_TIMEOUT. The child asks to receive SIGTERM when its
 * parent dies, so a crashed test does not leave a server running, and the destructor sends SIGTERM
 * and reaps it. setxkbmap is run through the shell against the chosen display.
 * ScopedDisplayVariable saves DISPLAY on construction and restores or removes it on destruction.
 */
#include "support/xvfb.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Descriptor 3 is the first one after the standard streams; the child places the pipe's write end
// there and tells Xvfb its number.
constexpr int DISPLAY_FD_IN_CHILD = 3;
constexpr std::chrono::seconds START_TIMEOUT{20};

// Reads what Xvfb writes to its display descriptor: the display number and a newline.
std::string read_display_number(int fd) {
    // All polls share one deadline, so a slow, chunked reply still ends within START_TIMEOUT; an
    // interrupted poll or read is retried, and timeout, error or end of file give an empty string,
    // which the constructor treats as failure. For "1\n" the result is "1".
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + START_TIMEOUT;
    while (number.empty() || number.back() != '\n') {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd wanted{fd, POLLIN, 0};
        const int ready = poll(&wanted, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return {};
        char buffer[16];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return {};
        number.append(buffer, static_cast<std::size_t>(got));
    }
    number.pop_back();
    return number;
}

}  // namespace

Xvfb::Xvfb(const std::vector<std::string>& extra_args) {
    int pipe_fds[2];
    // Both ends close on exec, so neither leaks into Xvfb or into any other program this process
    // starts; only the copy the child places at descriptor 3 survives the exec.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("Xvfb: cannot create a pipe");

    std::vector<std::string> args = {
        "Xvfb", "-displayfd", std::to_string(DISPLAY_FD_IN_CHILD), "-noreset", "-screen",
        "0",    "1024x768x24"};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    std::vector<char*> argv;
    // argv points into the strings of args, which live until the child has called execvp.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    // fork rather than posix_spawn: the server must die with the test process, even a crashed one.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would ever come, so the child
        // exits at once instead.
        if (getppid() != parent) _exit(127);
        // When the write end already is descriptor 3, dup2 would change nothing and leave
        // close-on-exec set, so the flag is cleared directly.
        if (pipe_fds[1] == DISPLAY_FD_IN_CHILD) {
            fcntl(DISPLAY_FD_IN_CHILD, F_SETFD, 0);
        } else {
            dup2(pipe_fds[1], DISPLAY_FD_IN_CHILD);
        }
        // The server's own chatter (keymap warnings) would drown the test output.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        // On exec failure the child exits with 127, which closes the write end, so the parent
        // reads end of file and reports that the server did not come up.
        execvp("Xvfb", argv.data());
        _exit(127);
    }
    // The parent's copy of the write end must be closed, or end of file would never arrive when
    // the child exits without writing.
    close(pipe_fds[1]);
    if (pid_ < 0) {
        close(pipe_fds[0]);
        throw std::runtime_error(std::string("cannot start Xvfb: ") + std::strerror(errno));
    }

    const std::string number = read_display_number(pipe_fds[0]);
    close(pipe_fds[0]);
    if (number.empty()) {
        // The server is killed and reaped before throwing, so no process and no zombie outlive the
        // failed constructor.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("Xvfb did not come up (is the xvfb package installed?)");
    }
    display_name_ = ":" + number;
}

Xvfb::~Xvfb() {
    kill(pid_, SIGTERM);
    // waitpid is retried while a signal interrupts it, so the child is reaped before the object
    // goes away.
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
}

void Xvfb::set_keyboard_layout(const std::string& layout) const {
    const std::string command =
        "setxkbmap -display " + display_name_ + " " + layout + " 2>/dev/null";
    const int status = std::system(command.c_str());
    // -1 means the shell could not be run; otherwise the status must show a normal exit with code
    // 0.
    if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("setxkbmap " + layout + " failed");
    }
}

ScopedDisplayVariable::ScopedDisplayVariable(const std::string& display_name) {
    if (const char* old = std::getenv("DISPLAY")) {
        had_value_ = true;
        // The old value is copied because setenv may invalidate the pointer getenv returned.
        old_value_ = old;
    }
    if (display_name.empty()) {
        unsetenv("DISPLAY");
    } else {
        setenv("DISPLAY", display_name.c_str(), 1);
    }
}

ScopedDisplayVariable::~ScopedDisplayVariable() {
    if (had_value_) {
        setenv("DISPLAY", old_value_.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}
