/*
 * Starts a private dbus-daemon for a test and serves a fake desktop-portal Settings object on it.
 * PrivateSessionBus spawns the daemon, reads the address it prints and stops it when destroyed.
 * FakePortal connects to that address, registers the Settings interface with or without ReadOne,
 * takes the portal's well-known name and runs one serving thread. The test thread and the serving
 * thread share scheme_, pending_change_ and stop_ under mutex_. The bus must exist before the
 * portal, since the portal needs its address.
 */
#include "support/desktop_portal.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

// Passed to posix_spawnp so that the daemon inherits the test's environment.
extern char** environ;

PrivateSessionBus::PrivateSessionBus() {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // The child gets only the pipe's write end, as its stdout; its copy of the read end is closed.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // It complains about fd limits it may not raise here.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // With --nofork the spawned process is the daemon itself, so pid_ is the process that the
    // destructor signals and reaps.
    char* argv[] = {const_cast<char*>("dbus-daemon"),     const_cast<char*>("--session"),
                    const_cast<char*>("--nofork"),        const_cast<char*>("--nopidfile"),
                    const_cast<char*>("--print-address"), nullptr};
    const int spawned = posix_spawnp(&pid_, "dbus-daemon", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that the read loop sees end of file if the daemon exits
    // without printing a full line.
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start dbus-daemon");
    }
    // The address is the first line the daemon prints. Reading stops at the newline or at end of
    // file, so address_ stays empty if nothing came.
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') address_ += c;
    close(out[0]);
}

PrivateSessionBus::~PrivateSessionBus() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

// Registered when has_read_one is true: both ReadOne and the older Read answer.
const sd_bus_vtable FakePortal::WITH_READ_ONE[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("ReadOne", "ss", "v", read_one, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Read", "ss", "v", read, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("SettingChanged", "ssv", 0), SD_BUS_VTABLE_END};
const sd_bus_vtable FakePortal::READ_ONLY[] = {
    SD_BUS_VTABLE_START(0), SD_BUS_METHOD("Read", "ss", "v", read, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("SettingChanged", "ssv", 0), SD_BUS_VTABLE_END};

FakePortal::FakePortal(const std::string& address, std::uint32_t scheme, bool has_read_one)
    : scheme_(scheme) {
    sd_bus_new(&bus_);
    sd_bus_set_address(bus_, address.c_str());
    sd_bus_set_bus_client(bus_, 1);
    if (sd_bus_start(bus_) < 0) throw std::runtime_error("fake portal cannot connect");
    sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/portal/desktop",
                             "org.freedesktop.portal.Settings",
                             has_read_one ? WITH_READ_ONE : READ_ONLY, this);
    // The name is taken after the object is registered, so a client that finds the name also finds
    // the object.
    if (sd_bus_request_name(bus_, "org.freedesktop.portal.Desktop", 0) < 0) {
        throw std::runtime_error("fake portal cannot take its name");
    }
    // Started last, once the bus is ready; from here on only this thread uses bus_.
    server_ = std::thread([this] { serve(); });
}

FakePortal::~FakePortal() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // Joined before the bus is closed, because the serving thread still uses bus_.
    server_.join();
    sd_bus_flush_close_unref(bus_);
}

void FakePortal::change(std::uint32_t scheme) {
    std::lock_guard lock(mutex_);
    pending_change_ = scheme;
}

// The lock is never held while waiting: the test thread must get it to stop or change.
void FakePortal::serve() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stop_) return;
            if (pending_change_) {
                scheme_ = *pending_change_;
                pending_change_.reset();
                send_change();
            }
            // Handles every queued message before the thread waits again.
            while (sd_bus_process(bus_, nullptr) > 0) {
            }
        }
        // The timeout is in microseconds, so 10000 wakes the loop every 10 ms and a stop or change
        // is seen even when there is no traffic.
        sd_bus_wait(bus_, 10000);
    }
}

void FakePortal::send_change() {
    sd_bus_message* signal = nullptr;
    sd_bus_message_new_signal(bus_, &signal, "/org/freedesktop/portal/desktop",
                              "org.freedesktop.portal.Settings", "SettingChanged");
    sd_bus_message_append(signal, "ssv", "org.freedesktop.appearance", "color-scheme", "u",
                          scheme_);
    sd_bus_send(bus_, signal, nullptr);
    sd_bus_message_unref(signal);
    // Flushed so that the signal is written out before the next wait.
    sd_bus_flush(bus_);
}

int FakePortal::read_one(sd_bus_message* call, void* self, sd_bus_error*) {
    auto* portal = static_cast<FakePortal*>(self);
    const int sent = sd_bus_reply_method_return(call, "v", "u", portal->scheme_);
    ++portal->answers_;
    return sent;
}

// The older method wraps the value in a second variant.
int FakePortal::read(sd_bus_message* call, void* self, sd_bus_error*) {
    sd_bus_message* reply = nullptr;
    sd_bus_message_new_method_return(call, &reply);
    // An outer variant whose contents are themselves a variant, which in turn holds the uint32
    // scheme.
    sd_bus_message_open_container(reply, 'v', "v");
    sd_bus_message_append(reply, "v", "u", static_cast<FakePortal*>(self)->scheme_);
    sd_bus_message_close_container(reply);
    // A null bus sends the reply on the bus that the call came from.
    const int sent = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    ++static_cast<FakePortal*>(self)->answers_;
    return sent;
}
