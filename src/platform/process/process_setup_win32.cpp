#include "platform/process/process_setup.hpp"

// Windows raises no signal for a broken pipe.
void ignore_broken_pipe_signal() {}

// Nor one for a closed console.
void end_on_hang_up_as_on_terminate() {}
