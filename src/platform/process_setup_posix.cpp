#include "platform/process_setup.hpp"

#include <csignal>

void ignore_broken_pipe_signal() { std::signal(SIGPIPE, SIG_IGN); }
