#pragma once
// For a test whose program never showed its window: how the program ended, or where each of
// its threads waits, and which windows the X server has. A rare start-up failure on a loaded
// machine is then explained by the run that met it.

#include <chrono>
#include <optional>
#include <string>

#include "support/child_process.hpp"
#include "support/x_window.hpp"

// Waits for the program's mapped window; gives up at once when the program has ended.
std::optional<Window> wait_for_program_window(XWindowProbe& probe, ChildProcess& program,
                                              const std::string& title,
                                              std::chrono::milliseconds timeout);

std::string report_on(ChildProcess& program, XWindowProbe& probe);
