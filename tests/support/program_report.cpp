/*
 * Gathers evidence for a test whose program's window never appeared. wait_for_program_window polls
 * the probe in short slices, so a program that has ended stops the wait early. report_on then
 * records the exit status or, for a program still running, every thread's stack from gdb, followed
 * by the display's windows and the program's standard error.
 */
#include "support/program_report.hpp"

#include <sstream>
#include <thread>

#include "support/temporary_directory.hpp"

namespace {

// Stacks of every thread, from gdb attached to the running program, or why there are none.
std::string thread_stacks(pid_t pid) {
    using namespace std::chrono_literals;
    // gdb's working directory is a fresh folder, removed when this function returns.
    TemporaryDirectory folder;
    ChildProcess gdb(
        {.args = {"/usr/bin/gdb", "-nx", "-batch", "-ex", "set print thread-events off", "-p",
                  std::to_string(pid), "-ex", "thread apply all bt"},
         .environment = {},
         .working_directory = folder.path()});
    // wait_for_exit gives no status when gdb is still running after 60 s, and the report then says
    // so in place of its output.
    const auto status = gdb.wait_for_exit(60s);
    if (!status) return "gdb did not finish\n";
    // Status 127 is taken to mean gdb could not be started, the usual status for a command not
    // found.
    if (*status == 127) return "no gdb to show them\n";
    return gdb.standard_output() + gdb.standard_error();
}

}  // namespace

std::optional<Window> wait_for_program_window(XWindowProbe& probe, ChildProcess& program,
                                              const std::string& title,
                                              std::chrono::milliseconds timeout) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Each slice waits at most 200 ms, so a program that exits is noticed within about that long;
    // a 5 s timeout, for example, gives up to 25 slices.
    while (std::chrono::steady_clock::now() < deadline && program.running()) {
        if (auto window = probe.wait_for_window(title, 200ms)) return window;
    }
    return std::nullopt;
}

std::string report_on(ChildProcess& program, XWindowProbe& probe) {
    std::ostringstream report;
    // A zero timeout only polls: a status here means the program has already ended.
    if (const auto status = program.wait_for_exit(std::chrono::milliseconds(0))) {
        report << "the program ended with status " << *status << "\n";
    } else {
        report << "the program still runs; its threads:\n" << thread_stacks(program.pid());
    }
    report << "windows on the display:\n" << probe.describe_windows();
    report << "standard error:\n" << program.standard_error();
    return report.str();
}
