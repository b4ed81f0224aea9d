#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "support/file_text.hpp"
#include "support/hex_text.hpp"
#include "support/pty.hpp"
#include "support/wait_until.hpp"

namespace fs = std::filesystem;

namespace {

constexpr const char* FOLDER_VARIABLE = "TREADGRID_WINE_COM_PORTS";

// The helper's request folder, as a Windows path (Z:\... under Wine).
fs::path request_folder() {
    const char* folder = std::getenv(FOLDER_VARIABLE);
    if (folder == nullptr || *folder == '\0') {
        throw std::runtime_error(std::string(FOLDER_VARIABLE) +
                                 " is not set: scripts/test_windows.sh starts the helper that "
                                 "makes the COM ports (tests/wine/wine_com_ports.py)");
    }
    return folder;
}

// One request and the helper's answer. A request ends with a line end, so the helper knows it
// is whole; the answer appears whole, by a rename on the Linux side. Requests of one process
// are numbered, so several processes can share a helper.
std::string ask(const std::string& request) {
    static std::atomic<unsigned> last{0};
    const fs::path folder = request_folder();
    const std::string name = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++last);
    const fs::path question = folder / (name + ".request");
    const fs::path answer = folder / (name + ".answer");
    // Wine's name lookup in a folder that the helper changes at the same time fails now and
    // then; the next try succeeds.
    const bool asked = wait_until([&] {
        std::ofstream out(question, std::ios::binary);
        out << request << '\n';
        out.close();
        return !out.fail();
    });
    if (!asked) throw std::runtime_error("cannot write the request " + question.string());
    std::error_code error;
    if (!wait_until([&] { return fs::exists(answer, error); })) {
        throw std::runtime_error("the COM port helper did not answer \"" + request + "\"");
    }
    std::string text;
    wait_until([&] { return !(text = read_text(answer)).empty(); });
    fs::remove(answer, error);
    if (text.rfind("ok", 0) != 0) {
        throw std::runtime_error("the COM port helper refused \"" + request + "\": " + text);
    }
    return text.size() > 3 ? text.substr(3) : std::string();
}

}  // namespace

bool wine_com_ports_available() {
    const char* folder = std::getenv(FOLDER_VARIABLE);
    return folder != nullptr && *folder != '\0' && fs::is_directory(folder);
}

PseudoTerminal::PseudoTerminal() : open_(true), slave_path_(ask("open")) {}

PseudoTerminal::~PseudoTerminal() {
    try {
        ask("close " + slave_path_);
    } catch (const std::exception&) {
        // The helper has gone; its pseudo-terminals went with it.
    }
}

std::string PseudoTerminal::line_settings() const { return ask("settings " + slave_path_); }

void PseudoTerminal::write(std::span<const std::uint8_t> bytes) {
    if (!open_) throw std::runtime_error("writing to a pseudo-terminal that was hung up");
    ask("write " + slave_path_ + " " + hex_text(bytes));
}

void PseudoTerminal::hang_up() {
    if (!open_) return;
    open_ = false;
    ask("hangup " + slave_path_);
}
