#pragma once
// Process-wide settings made once at start.

// A console line written after the reader of a pipe has gone must fail quietly instead of
// ending the program.
void ignore_broken_pipe_signal();
