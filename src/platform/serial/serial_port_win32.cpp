/*
 * Opens a Windows COM port by name, sets it to 115200 baud, 8N1, without flow control, and reads
 * it with short timeouts. open builds the device path, opens the port with CreateFileA and then
 * runs configure. Failures become text from the system's message table. The handle is kept as an
 * integer in handle_; moving from a port sets handle_ to -1, and close frees the handle only when
 * it is not -1.
 */
#include <windows.h>

#include <string>
#include <utility>

#include "platform/serial/serial_port.hpp"

namespace {

HANDLE as_handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::string describe_last_error(const std::string& what) {
    DWORD error = GetLastError();
    char* text = nullptr;
    // ALLOCATE_BUFFER makes the system allocate the text and write its address through &text,
    // which is why it is freed with LocalFree below.
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string message = what + ": ";
    if (length > 0 && text != nullptr) {
        message.append(text, length);
        // System messages end in a carriage return and line feed, which are trimmed so the text
        // can end a sentence.
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) {
            message.pop_back();
        }
    } else {
        // With no message text for the code, the number is shown, as in "error 5".
        message += "error " + std::to_string(error);
    }
    LocalFree(text);
    return message;
}

// "COM3" names only ports 1 to 9 for CreateFile; the device namespace form names them all.
std::string device_path(const std::string& name) {
    // A name that already has the device prefix is kept, so "\\.\COM12" is not prefixed twice.
    if (name.rfind("\\\\.\\", 0) == 0) return name;
    return "\\\\.\\" + name;
}

bool configure(HANDLE port) {
    DCB settings{};
    settings.DCBlength = sizeof(settings);
    if (!GetCommState(port, &settings)) return false;
    settings.BaudRate = CBR_115200;
    settings.ByteSize = 8;
    settings.Parity = NOPARITY;
    settings.StopBits = ONESTOPBIT;
    settings.fBinary = TRUE;
    settings.fParity = FALSE;
    settings.fOutxCtsFlow = FALSE;
    settings.fOutxDsrFlow = FALSE;
    settings.fDtrControl = DTR_CONTROL_ENABLE;
    settings.fDsrSensitivity = FALSE;
    settings.fOutX = FALSE;
    settings.fInX = FALSE;
    settings.fNull = FALSE;
    settings.fRtsControl = RTS_CONTROL_DISABLE;
    settings.fAbortOnError = FALSE;
    if (!SetCommState(port, &settings)) return false;

    // Return at once when bytes are waiting, as soon as one arrives, and after 5 ms otherwise.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    // The constant is in milliseconds.
    timeouts.ReadTotalTimeoutConstant = 5;
    return SetCommTimeouts(port, &timeouts) != 0;
}

}  // namespace

SerialPort::Opening SerialPort::open(const std::string& path) {
    // Share mode 0 opens the port exclusively: any other open of it fails until this handle is
    // closed.
    HANDLE port = CreateFileA(device_path(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) return describe_last_error("cannot open " + path);
    if (!configure(port)) {
        std::string error = describe_last_error("cannot set up " + path + " as a serial port");
        // No SerialPort owns the handle yet, so it must be closed here or it would stay open.
        CloseHandle(port);
        return error;
    }
    return SerialPort(reinterpret_cast<std::intptr_t>(port));
}

SerialPort::SerialPort(SerialPort&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

SerialPort& SerialPort::operator=(SerialPort&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

SerialPort::~SerialPort() { close(); }

void SerialPort::close() {
    // open only stores handles that opened successfully, so -1 here means closed or moved from.
    if (handle_ != -1) CloseHandle(as_handle(handle_));
    handle_ = -1;
}

SerialRead SerialPort::read(std::span<std::uint8_t> buffer) {
    DWORD count = 0;
    if (!ReadFile(as_handle(handle_), buffer.data(), static_cast<DWORD>(buffer.size()), &count,
                  nullptr)) {
        return SerialRead::failure(describe_last_error("reading serial data"));
    }
    if (count > 0) return SerialRead::data(count);
    // Some drivers answer reads of a device that has gone with no bytes and no error, as Wine
    // does for a pseudo-terminal whose master was closed; the port's status fails then.
    DWORD errors = 0;
    if (!ClearCommError(as_handle(handle_), &errors, nullptr)) {
        return SerialRead::failure(describe_last_error("reading serial data"));
    }
    // No bytes and a port status that could still be read count as a timeout, so the caller just
    // reads again.
    return SerialRead::timeout();
}
