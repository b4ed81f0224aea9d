/*
 * Starts one of several small text-field programs on a given X display, with an environment that
 * forces X11 and leaves out input methods. It then waits for the window, focuses it until the
 * field prints "ready", and checks that keys arrive by a Shift round trip. All reading works on
 * the program's captured output: lines() extracts the field's report lines, events() parses them
 * into FieldEvent records, and text(), characters() and wait_for_characters build on those. The
 * destructor sends SIGTERM and waits briefly.
 */
#include "support/text_field_program.hpp"

#include <X11/keysym.h>
#include <signal.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/wait_until.hpp"
#include "text/utf8.hpp"

namespace {

using namespace std::chrono_literals;

const std::string TOOLS_SOURCE = std::string(TREADGRID_SOURCE_DIR) + "/tests/tools";
constexpr auto START_TIMEOUT = 60s;
// Chromium writes the page's console lines among its own, as `..."field: <line>", source: ...`.
constexpr std::string_view CONSOLE_MARK = "\"field: ";

// Turns pairs of hex digits into bytes, so "4162" gives "Ab". A trailing odd digit is ignored, and
// a pair with no leading hex digit makes std::stoi throw.
std::string from_hex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// The title is passed to every kind so that its window can be found by it; Chromium gets it as a
// query parameter of the page URL.
std::vector<std::string> command_of(TextFieldKind kind, const std::string& title,
                                    const std::filesystem::path& folder) {
    switch (kind) {
        case TextFieldKind::Chromium:
            // Root-safe, and quiet: without the networking switches it retries refused
            // connections all along.
            return {"/usr/bin/chromium",
                    "--no-sandbox",
                    "--user-data-dir=" + (folder / "profile").string(),
                    "--no-first-run",
                    "--disable-gpu",
                    "--disable-quic",
                    "--disable-background-networking",
                    "--disable-component-update",
                    "--disable-sync",
                    "--enable-logging=stderr",
                    "--v=0",
                    "--app=file://" + TOOLS_SOURCE + "/text_field.html?title=" + title};
        case TextFieldKind::Qt5:
        case TextFieldKind::Qt6:
            // Qt 5 and Qt 6 share one script, which gets the major version as "5" or "6".
            return {"/usr/bin/python3", TOOLS_SOURCE + "/text_field_qt.py",
                    kind == TextFieldKind::Qt5 ? "5" : "6", title};
        case TextFieldKind::Gtk3:
            return {"/usr/bin/python3", TOOLS_SOURCE + "/text_field_gtk.py", title};
        case TextFieldKind::Sdl2:
            return {std::string(TREADGRID_TOOLS_DIR) + "/sdl_text_field", title};
    }
    // Reached only for a value outside the listed kinds.
    return {};
}

}  // namespace

std::string name_of(TextFieldKind kind) {
    switch (kind) {
        case TextFieldKind::Chromium:
            return "Chromium";
        case TextFieldKind::Qt5:
            return "Qt5";
        case TextFieldKind::Qt6:
            return "Qt6";
        case TextFieldKind::Gtk3:
            return "Gtk3";
        case TextFieldKind::Sdl2:
            return "Sdl2";
    }
    return "?";
}

TextFieldProgram::TextFieldProgram(TextFieldKind kind, const std::string& display_name,
                                   XWindowProbe& probe)
    : kind_(kind) {
    // A title of its own, so that no other window on the server is taken for it.
    const std::string title = "field-" + name_of(kind) + "-" + folder_.path().filename().string();
    // HOME, XDG_RUNTIME_DIR and Chromium's profile point into folder_. It is declared before
    // process_, so it exists before the program starts and is removed only after process_ is
    // destroyed.
    ChildProcess::Options options{
        .args = command_of(kind, title, folder_.path()),
        .environment = {{"DISPLAY", display_name},
                        {"WAYLAND_DISPLAY", std::nullopt},
                        {"QT_QPA_PLATFORM", "xcb"},
                        {"GDK_BACKEND", "x11"},
                        {"SDL_VIDEODRIVER", "x11"},
                        // The toolkits' plain key handling, as on a desktop without an input
                        // method.
                        {"XMODIFIERS", std::nullopt},
                        {"GTK_IM_MODULE", std::nullopt},
                        {"QT_IM_MODULE", std::nullopt},
                        {"LANG", "C.UTF-8"},
                        {"LC_ALL", std::nullopt},
                        {"XDG_RUNTIME_DIR", folder_.path().string()},
                        {"HOME", folder_.path().string()},
                        {"ASAN_OPTIONS", "detect_leaks=0"}},
        .working_directory = folder_.path()};
    // process_ is an optional so the program can start here, once the title and options exist,
    // instead of in the initialiser list.
    process_.emplace(options);
    const auto found = probe.wait_for_window(title, START_TIMEOUT);
    // The message carries the program's own lines and the windows the server has, to show why no
    // window matched the title.
    if (!found) {
        throw std::runtime_error(name_of(kind) + ": no window came up\n" + log() +
                                 probe.describe_windows());
    }
    window_ = *found;
    // The focus goes only to a window the server shows; a toolkit may still be mapping its
    // children, so the request is repeated until the field reports the keyboard.
    const bool ready = wait_until(
        [&] {
            // Focus is requested again on each poll, with a 100 ms sleep after each miss, until a
            // "ready" line appears anywhere in the output.
            probe.focus(window_);
            for (const std::string& line : lines()) {
                if (line == "ready") return true;
            }
            std::this_thread::sleep_for(100ms);
            return false;
        },
        START_TIMEOUT);
    if (!ready) throw std::runtime_error(name_of(kind) + ": the field never had the focus\n" + log());
    wait_for_a_shift_round_trip(probe);
}

// A field may report the focus before its keys reach it (the browser's page does): a first key
// typed then was lost. A Shift typed by the test, which adds no text, shows when they do.
void TextFieldProgram::wait_for_a_shift_round_trip(XWindowProbe& probe) const {
    // Each kind reports Shift in its own words: Chromium by its code name, SDL by scancode 225
    // with a trailing space so that a longer number does not match, and the others by XK_Shift_L's
    // keysym in hex.
    const auto [press, release] = [&]() -> std::pair<std::string, std::string> {
        switch (kind_) {
            case TextFieldKind::Chromium:
                return {"keydown ShiftLeft", "keyup ShiftLeft"};
            case TextFieldKind::Sdl2:
                return {"down 225 ", "up 225 "};
            default:
                return {"keydown ffe1", "keyup ffe1"};
        }
    }();
    // A release counts only after a press in output order, so a stray release line before any
    // press is not taken as the round trip.
    const auto seen = [&] {
        bool pressed = false;
        for (const std::string& line : lines()) {
            if (line.starts_with(press)) pressed = true;
            if (pressed && line.starts_with(release)) return true;
        }
        return false;
    };
    const bool arrived = wait_until(
        [&] {
            // A Shift is typed on each try, then the output is checked every 20 ms for up to 500
            // ms; within the 60 s limit that is about 120 tries.
            probe.type_key(XK_Shift_L);
            const auto until = std::chrono::steady_clock::now() + 500ms;
            while (std::chrono::steady_clock::now() < until) {
                if (seen()) return true;
                std::this_thread::sleep_for(20ms);
            }
            return false;
        },
        START_TIMEOUT);
    if (!arrived) throw std::runtime_error(name_of(kind_) + ": no key reached the field\n" + log());
}

TextFieldProgram::~TextFieldProgram() {
    // Only a running program is signalled, and wait_for_exit gives it up to 10 s to end.
    if (process_->running()) {
        ::kill(process_->pid(), SIGTERM);
        process_->wait_for_exit(10s);
    }
}

std::vector<std::string> TextFieldProgram::lines() const {
    std::vector<std::string> found;
    // Chromium's field lines are console messages in its standard error; the other kinds print to
    // standard output. The whole capture is parsed again on each call.
    std::istringstream output(kind_ == TextFieldKind::Chromium ? process_->standard_error()
                                                               : process_->standard_output());
    for (std::string line; std::getline(output, line);) {
        if (kind_ != TextFieldKind::Chromium) {
            found.push_back(line);
            continue;
        }
        // For a line such as `..."field: ready", source: ...`, the text between the mark and the
        // next double quote, here "ready", is kept. Lines lacking either are skipped.
        const auto start = line.find(CONSOLE_MARK);
        if (start == std::string::npos) continue;
        const auto end = line.find('"', start + CONSOLE_MARK.size());
        if (end == std::string::npos) continue;
        found.push_back(line.substr(start + CONSOLE_MARK.size(), end - start - CONSOLE_MARK.size()));
    }
    return found;
}

std::vector<FieldEvent> TextFieldProgram::events() const {
    std::vector<FieldEvent> events;
    for (const std::string& line : lines()) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        // The first word picks the format: "text <hex>"; "down"/"up" with scancode, sym, repeat
        // and X keycode, as SDL's field prints them; or, for Chromium only, "keydown"/"keyup" with
        // code, hex key and repeat. Other lines, such as "ready" or "value", give no event.
        if (word == "text") {
            std::string hex;
            words >> hex;
            FieldEvent event;
            event.text = from_hex(hex);
            events.push_back(event);
        } else if (word == "down" || word == "up") {
            FieldEvent event;
            event.kind = word == "down" ? FieldEvent::Kind::KeyDown : FieldEvent::Kind::KeyUp;
            int repeat = 0;
            // Fields the line lacks stay 0, and repeat stays false.
            words >> event.scancode >> event.sym >> repeat >> event.x_keycode;
            event.repeat = repeat != 0;
            events.push_back(event);
        } else if (kind_ == TextFieldKind::Chromium && (word == "keydown" || word == "keyup")) {
            FieldEvent event;
            event.kind = word == "keydown" ? FieldEvent::Kind::KeyDown : FieldEvent::Kind::KeyUp;
            std::string key;
            int repeat = 0;
            words >> event.code >> key >> repeat;
            event.text = from_hex(key);
            event.repeat = repeat != 0;
            events.push_back(event);
        }
    }
    return events;
}

std::string TextFieldProgram::text() const {
    std::string joined;
    std::optional<std::string> value;
    for (const std::string& line : lines()) {
        // The last "value <hex>" line wins, since the toolkits report their whole text each time.
        // substr(6) skips "value ", and a bare "value" gives empty text.
        if (line.starts_with("value")) value = from_hex(line.size() > 6 ? line.substr(6) : "");
    }
    if (value) return *value;
    // With no value line, as with SDL, the text events are joined in arrival order.
    for (const FieldEvent& event : events()) {
        if (event.kind == FieldEvent::Kind::Text) joined += event.text;
    }
    return joined;
}

std::u32string TextFieldProgram::characters() const {
    std::u32string decoded;
    const std::string bytes = text();
    for (std::size_t at = 0; at < bytes.size();) {
        // Decoding stops at the first position where scalar_at gives nothing: characters before it
        // are kept, and the rest is dropped.
        const auto scalar = scalar_at(bytes, at);
        if (!scalar) break;
        decoded.push_back(scalar->value);
        at += scalar->length;
    }
    return decoded;
}

bool TextFieldProgram::wait_for_characters(std::size_t count,
                                           std::chrono::milliseconds timeout) const {
    return wait_until(
        [&] {
            // The 20 ms sleep spaces out the checks, because characters() parses the whole output
            // again each time and wait_until itself sleeps only 1 ms.
            if (characters().size() >= count) return true;
            std::this_thread::sleep_for(20ms);
            return false;
        },
        timeout);
}

std::string TextFieldProgram::log() const {
    std::string text;
    for (const std::string& line : lines()) text += "  " + line + "\n";
    // Chromium's own lines are many: the last ones say why it failed, if it did.
    std::vector<std::string> errors;
    std::istringstream error_lines(process_->standard_error());
    for (std::string line; std::getline(error_lines, line);) errors.push_back(line);
    // For Chromium only the last 20 standard-error lines are kept, so 150 lines give indices 130
    // to 149. Other kinds keep all of them, and std::min keeps the start at 0 when there are fewer
    // lines than keep.
    const std::size_t keep = kind_ == TextFieldKind::Chromium ? 20 : errors.size();
    for (std::size_t i = errors.size() - std::min(keep, errors.size()); i < errors.size(); ++i) {
        text += errors[i] + "\n";
    }
    return text;
}
