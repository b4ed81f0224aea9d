#include "platform/process_setup.hpp"

// Windows raises no signal for a broken pipe.
void ignore_broken_pipe_signal() {}
