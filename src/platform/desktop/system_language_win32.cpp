/*
 * Decides on Windows whether the user works in English by trying three sources in order: cmd's
 * echo of %LANG%, the PowerShell culture name, then the LANG and LC_ALL variables. Both programs
 * are started from the system directory with their output captured through a pipe. Each source's
 * text is judged by the shared rules declared in system_language.hpp.
 */
#include <windows.h>

#include <optional>
#include <string>

#include "platform/desktop/system_language.hpp"

namespace {

std::optional<std::wstring> system_directory() {
    wchar_t buffer[MAX_PATH];
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    // A result of MAX_PATH or more is the size the buffer would need rather than a copied path, so
    // it counts as unknown; 0 is a failure.
    if (length == 0 || length >= MAX_PATH) return std::nullopt;
    return std::wstring(buffer, length);
}

std::optional<std::string> to_utf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    // The first call only measures. WC_ERR_INVALID_CHARS makes an unpaired surrogate fail it, so
    // such text gives none.
    const int size =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(),
                            static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::nullopt;
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        result.data(), size, nullptr, nullptr);
    return result;
}

// Unset, or not representable as UTF-8, counts as missing.
std::optional<std::string> environment_variable(const wchar_t* name) {
    // Asked with no buffer, the call returns the length including the terminator; the second call
    // returns it without. For LANG=en_US that is 6, then 5, and the string is cut to 5.
    const DWORD needed = GetEnvironmentVariableW(name, nullptr, 0);
    if (needed == 0) return std::nullopt;
    std::wstring value(needed, L'\0');
    const DWORD written = GetEnvironmentVariableW(name, value.data(), needed);
    // A second result of needed or more means the value grew between the two calls.
    if (written == 0 || written >= needed) return std::nullopt;
    value.resize(written);
    return to_utf8(value);
}

// Starts the program by its absolute path, so nothing in the working directory or the search
// path can stand in for it, without a console window, and returns its standard output.
std::optional<std::string> run_and_capture(const std::wstring& program,
                                           const std::wstring& arguments) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    if (!CreatePipe(&read_end, &write_end, &inheritable, 0)) return std::nullopt;
    // Only the write end may pass to the child; the read end stays with this process.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    HANDLE null_device =
        CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inheritable, OPEN_EXISTING, 0, nullptr);

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_device;
    startup.hStdOutput = write_end;
    startup.hStdError = null_device;
    PROCESS_INFORMATION process{};
    // The program path is quoted so that spaces in the system directory stay within one argument.
    // CreateProcessW may write into the command line, so it gets a mutable string.
    std::wstring command_line = L"\"" + program + L"\" " + arguments;
    const BOOL started =
        CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    // Only the child may hold the write end, or the reads below would never see the end.
    CloseHandle(write_end);
    if (null_device != INVALID_HANDLE_VALUE) CloseHandle(null_device);
    if (!started) {
        CloseHandle(read_end);
        return std::nullopt;
    }

    std::string output;
    char chunk[4096];
    DWORD received = 0;
    // Reading stops once the child has closed its end, which ReadFile reports as a failure or as
    // zero bytes.
    while (ReadFile(read_end, chunk, sizeof(chunk), &received, nullptr) && received > 0) {
        output.append(chunk, received);
    }
    CloseHandle(read_end);
    // The child is waited for only after its output is drained, so a full pipe cannot block it.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return output;
}

bool cmd_echoes_english(const std::wstring& system) {
    const auto output = run_and_capture(system + L"\\cmd.exe", L"/c \"echo %LANG%\"");
    return output && echoed_lang_names_english(*output);
}

bool powershell_culture_is_english(const std::wstring& system) {
    const auto output =
        run_and_capture(system + L"\\WindowsPowerShell\\v1.0\\powershell.exe",
                        L"-Command \"Get-Culture | Select-Object -ExpandProperty Name\"");
    return output && culture_name_names_english(*output);
}

bool variable_names_english(const wchar_t* name) {
    const auto value = environment_variable(name);
    // The string_view points into the local value, which lives until the call returns.
    return locale_variable_names_english(value ? std::optional<std::string_view>(*value)
                                               : std::nullopt);
}

}  // namespace

bool system_language_is_english() {
    const auto system = system_directory();
    if (system && cmd_echoes_english(*system)) return true;
    if (system && powershell_culture_is_english(*system)) return true;
    return variable_names_english(L"LANG") || variable_names_english(L"LC_ALL");
}
