#pragma once
// A desktop session bus of the test's own with the appearance part of the desktop portal on it,
// so that a program started on it sees the colour scheme the test chooses.

#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// A session bus of the test's own.
class PrivateSessionBus {
  public:
    PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;
    ~PrivateSessionBus();

    const std::string& address() const { return address_; }

  private:
    pid_t pid_ = -1;
    std::string address_;
};

// The appearance part of the desktop portal, serving one colour scheme.
class FakePortal {
  public:
    FakePortal(const std::string& address, std::uint32_t scheme, bool has_read_one);
    FakePortal(const FakePortal&) = delete;
    FakePortal& operator=(const FakePortal&) = delete;
    ~FakePortal();

    // Calls of Read or ReadOne answered so far.
    int answers() const { return answers_.load(); }

    // Sent by the serving thread, which alone touches the bus.
    void change(std::uint32_t scheme);

  private:
    void serve();
    void send_change();
    static int read_one(sd_bus_message* call, void* self, sd_bus_error*);
    static int read(sd_bus_message* call, void* self, sd_bus_error*);

    static const sd_bus_vtable WITH_READ_ONE[];
    static const sd_bus_vtable READ_ONLY[];

    sd_bus* bus_ = nullptr;
    std::mutex mutex_;
    std::uint32_t scheme_;
    std::optional<std::uint32_t> pending_change_;
    std::atomic<int> answers_ = 0;
    bool stop_ = false;
    std::thread server_;
};
