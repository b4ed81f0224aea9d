#pragma once
// Process-wide settings made once at start.

// A console line written after the reader of a pipe has gone must fail quietly instead of
// ending the program.
void ignore_broken_pipe_signal();

// The terminal the program was started from closing (SIGHUP), or a quit typed there (SIGQUIT),
// ends the program as SIGTERM does, which the window layer answers as a closed window: keys
// held are released and the keyboard is left as it was found.
void end_on_hang_up_as_on_terminate();
