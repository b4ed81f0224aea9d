#include "platform/process/process_setup.hpp"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace {

extern "C" void terminate_instead(int) { std::raise(SIGTERM); }

}  // namespace

void ignore_broken_pipe_signal() { std::signal(SIGPIPE, SIG_IGN); }

void end_on_hang_up_as_on_terminate() {
    struct sigaction action {};
    action.sa_handler = terminate_instead;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGHUP, SIGQUIT}) {
        // Started with nohup, or in the background by a shell: the signal stays ignored.
        struct sigaction inherited {};
        if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(signal, &action, nullptr);
    }
}
