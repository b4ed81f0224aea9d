// Test-only stand-in for a program that others start (e.g. xdg-open, through a symlink).
// Writes its arguments and its open file descriptors to $ARGV_RECORDER_OUT:
//   arg <argument>   one line per argument after the program name
//   fd <number>      one line per descriptor open at start
// and, when $ARGV_RECORDER_SIGNALS is set, the signals it started with:
//   signals          once, before the lines below
//   ignored <number> one line per signal whose disposition is SIG_IGN
//   blocked <number> one line per signal in its signal mask
// then, when $ARGV_RECORDER_HOLD names a FIFO, stays until someone opens it for writing.

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::vector<int> open_descriptors() {
    std::vector<int> fds;
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return fds;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != dirfd(dir)) fds.push_back(fd);
    }
    closedir(dir);
    return fds;
}

void record_signals(std::ofstream& record) {
    record << "signals\n";
    sigset_t blocked;
    sigemptyset(&blocked);
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction action {};
        if (sigaction(signal, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
            record << "ignored " << signal << '\n';
        }
        if (sigismember(&blocked, signal) == 1) record << "blocked " << signal << '\n';
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<int> fds = open_descriptors();
    const char* out = std::getenv("ARGV_RECORDER_OUT");
    if (out == nullptr) return 2;
    {
        const std::string partial = std::string(out) + ".partial";
        std::ofstream record(partial);
        for (int i = 1; i < argc; ++i) record << "arg " << argv[i] << '\n';
        for (int fd : fds) record << "fd " << fd << '\n';
        if (std::getenv("ARGV_RECORDER_SIGNALS") != nullptr) record_signals(record);
        record.close();
        if (!record || std::rename(partial.c_str(), out) != 0) return 2;
    }
    if (const char* hold = std::getenv("ARGV_RECORDER_HOLD")) {
        const int fd = open(hold, O_RDONLY);
        if (fd >= 0) close(fd);
    }
    return 0;
}
