#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <string>
#include <system_error>
#include <thread>

#include "platform/desktop/url_opener.hpp"

extern char** environ;

namespace {

#if defined(__APPLE__)
constexpr const char* OPENER_PROGRAM = "open";
#else
constexpr const char* OPENER_PROGRAM = "xdg-open";
#endif

// The browser must not keep the program's sockets, devices or pipes open, nor its ignored
// SIGPIPE or a blocked signal: both survive the exec and would change how the browser runs.
void set_up_child(posix_spawn_file_actions_t& actions, posix_spawnattr_t& attributes) {
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
#if defined(__APPLE__)
    flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
    for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addinherit_np(&actions, fd);
#else
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
    sigset_t to_default;
    sigemptyset(&to_default);
    sigaddset(&to_default, SIGPIPE);
    sigset_t none_blocked;
    sigemptyset(&none_blocked);
    posix_spawnattr_setsigdefault(&attributes, &to_default);
    posix_spawnattr_setsigmask(&attributes, &none_blocked);
    posix_spawnattr_setflags(&attributes, flags);
}

class SpawningUrlOpener final : public UrlOpener {
  public:
    bool open(const std::string& url) override {
        std::string program = OPENER_PROGRAM;
        std::string address = url;
        char* argv[] = {program.data(), address.data(), nullptr};

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attributes;
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
        set_up_child(actions, attributes);
        pid_t child = 0;
        const int failed =
            posix_spawnp(&child, program.c_str(), &actions, &attributes, argv, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) return false;

        // The opener may run as long as the browser does; reap it without holding anyone up.
        try {
            std::thread([child] {
                while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        } catch (const std::system_error&) {
        }
        return true;
    }
};

}  // namespace

UrlOpener& default_url_opener() {
    static SpawningUrlOpener opener;
    return opener;
}
