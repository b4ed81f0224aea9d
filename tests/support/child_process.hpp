#pragma once
// A program started by a test, with its own environment and working directory, its output
// kept in files; killed when the object goes away if it still runs.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

class ChildProcess {
  public:
    struct Options {
        std::vector<std::string> args;                                  // the program first
        std::map<std::string, std::optional<std::string>> environment;  // none unsets a variable
        std::filesystem::path working_directory;
    };

    // Output goes to stdout.txt and stderr.txt in the working directory.
    explicit ChildProcess(const Options& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit status once the program has ended within the timeout; a signal gives 128 + it.
    std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
    bool running();
    std::string standard_output() const;
    std::string standard_error() const;
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::filesystem::path working_directory_;
};
