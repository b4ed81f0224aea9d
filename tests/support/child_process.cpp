/*
 * Starts a program in a forked child with a given environment and working directory, sending its
 * output and errors to stdout.txt and stderr.txt there. Exit status is polled with waitpid and
 * cached. Because of that, running and wait_for_exit can be called repeatedly, and the destructor
 * kills and reaps a child that is still running.
 */
#include "support/child_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "support/file_text.hpp"

ChildProcess::ChildProcess(const Options& options) : working_directory_(options.working_directory) {
    const std::string out_path = (working_directory_ / "stdout.txt").string();
    const std::string err_path = (working_directory_ / "stderr.txt").string();
    // The arguments are copied because execv takes mutable char pointers, which options' const
    // strings cannot give.
    std::vector<std::string> args = options.args;
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        for (const auto& [name, value] : options.environment) {
            if (value) {
                setenv(name.c_str(), value->c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        // Exit code 126 marks a failed setup in the child, and 127 an execv that returned.
        if (chdir(working_directory_.c_str()) != 0) _exit(126);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0) _exit(126);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
}

ChildProcess::~ChildProcess() {
    if (running()) {
        kill(pid_, SIGKILL);
        wait_for_exit(std::chrono::seconds(10));
    }
}

std::optional<int> ChildProcess::wait_for_exit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!status_) {
        int raw = 0;
        const pid_t done = waitpid(pid_, &raw, WNOHANG);
        if (done == pid_) {
            // Death by a signal becomes 128 plus the signal number, so the destructor's SIGKILL
            // reads as 137.
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

bool ChildProcess::running() { return !wait_for_exit(std::chrono::milliseconds(0)); }

std::string ChildProcess::standard_output() const {
    return read_text(working_directory_ / "stdout.txt");
}

std::string ChildProcess::standard_error() const {
    return read_text(working_directory_ / "stderr.txt");
}
