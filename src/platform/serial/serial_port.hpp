#pragma once
// A serial port opened raw at 115200 baud, 8N1, without flow control, and read with a 5 ms
// timeout. A device that goes away makes the next read fail, so the reader can reconnect.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <variant>

struct SerialRead {
    enum class Status { Data, Timeout, Error };
    Status status;
    // Bytes placed at the front of the buffer (Data only).
    std::size_t count = 0;
    // Why the read failed (Error only).
    std::string error;

    static SerialRead data(std::size_t count) { return {Status::Data, count, {}}; }
    static SerialRead timeout() { return {Status::Timeout, 0, {}}; }
    static SerialRead failure(std::string error) { return {Status::Error, 0, std::move(error)}; }
};

class SerialPort {
  public:
    // The open port, or a text that says why it could not be opened.
    using Opening = std::variant<SerialPort, std::string>;

    static Opening open(const std::string& path);

    SerialPort(SerialPort&& other) noexcept;
    SerialPort& operator=(SerialPort&& other) noexcept;
    SerialPort(const SerialPort&) = delete;
    SerialPort& operator=(const SerialPort&) = delete;
    ~SerialPort();

    // Waits at most 5 ms for bytes and returns those that arrived, at most the buffer's size.
    SerialRead read(std::span<std::uint8_t> buffer);

  private:
    explicit SerialPort(std::intptr_t handle) : handle_(handle) {}
    void close();

    // A file descriptor, or a Windows HANDLE; -1 once closed or moved from.
    std::intptr_t handle_;
};
