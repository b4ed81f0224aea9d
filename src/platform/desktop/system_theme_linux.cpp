/*
 * Tracks the desktop portal's color-scheme setting over the user's D-Bus session on a listener
 * thread. The constructor starts the thread and waits up to START_WAIT for the first answer. The
 * thread queues a match for SettingChanged and an asynchronous ReadOne, then runs the bus loop
 * until the destructor signals the eventfd. Replies and signals all end in set_dark, which updates
 * the atomic that prefers_dark reads and calls on_change only when the value flips.
 */
#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/desktop/system_theme.hpp"

namespace {

constexpr const char* PORTAL_SERVICE = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* SETTINGS_INTERFACE = "org.freedesktop.portal.Settings";
constexpr const char* APPEARANCE = "org.freedesktop.appearance";
constexpr const char* COLOR_SCHEME = "color-scheme";
constexpr std::uint32_t PREFER_DARK = 1;

// A portal that has to be started first may answer later; the look then follows with a repaint.
constexpr auto START_WAIT = std::chrono::milliseconds(250);

// ReadOne gives the value in one variant, the older Read in two, the signal in one.
std::optional<std::uint32_t> read_color_scheme(sd_bus_message* message) {
    // Each pass either reads a uint32 or enters one variant. A ReadOne reply, a variant holding
    // the value, takes two passes; a Read reply, a variant holding another variant, takes three.
    // Anything else gives none.
    for (int level = 0; level < 3; ++level) {
        char type = 0;
        const char* contents = nullptr;
        if (sd_bus_message_peek_type(message, &type, &contents) <= 0) return std::nullopt;
        if (type == SD_BUS_TYPE_UINT32) {
            std::uint32_t value = 0;
            if (sd_bus_message_read_basic(message, SD_BUS_TYPE_UINT32, &value) < 0) {
                return std::nullopt;
            }
            return value;
        }
        if (type != SD_BUS_TYPE_VARIANT ||
            sd_bus_message_enter_container(message, SD_BUS_TYPE_VARIANT, contents) < 0) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

class PortalSystemTheme final : public SystemTheme {
  public:
    explicit PortalSystemTheme(std::function<void()> on_change)
        : on_change_(std::move(on_change)), stop_fd_(eventfd(0, EFD_CLOEXEC)) {
        // Without the eventfd the thread could never be told to stop, so none is started and the
        // look stays light.
        if (stop_fd_ < 0) return;
        listener_ = std::thread([this] { listen(); });
        std::unique_lock lock(start_mutex_);
        // Returns early once finish_start has run, after the first answer or a failure to ask. A
        // slower answer still arrives later on the thread.
        start_done_.wait_for(lock, START_WAIT, [this] { return started_; });
    }

    ~PortalSystemTheme() override {
        if (listener_.joinable()) {
            const std::uint64_t one = 1;
            // Any nonzero count makes the eventfd readable, which ends the poll in
            // run_until_stopped.
            [[maybe_unused]] ssize_t written = write(stop_fd_, &one, sizeof one);
            listener_.join();
        }
        if (stop_fd_ >= 0) close(stop_fd_);
    }

    bool prefers_dark() const override { return dark_.load(); }

  private:
    void listen() {
        sd_bus* bus = nullptr;
        // With no session bus, the constructor is released at once instead of sitting out the full
        // wait.
        if (sd_bus_open_user(&bus) < 0) {
            finish_start();
            return;
        }
        const std::string rule = std::string("type='signal',interface='") + SETTINGS_INTERFACE +
                                 "',member='SettingChanged',path='" + PORTAL_PATH + "',arg0='" +
                                 APPEARANCE + "',arg1='" + COLOR_SCHEME + "'";
        // Everything asynchronous, so that a bus that never answers cannot hold up the stop.
        sd_bus_add_match_async(bus, nullptr, rule.c_str(), &PortalSystemTheme::on_setting_changed,
                               nullptr, this);
        // If the request cannot even be queued, no reply will ever call finish_start, so it is
        // called here.
        if (!ask(bus, "ReadOne", &PortalSystemTheme::on_read_one_reply)) finish_start();
        run_until_stopped(bus);
        // Releases a constructor that may still be waiting when the loop ended before any reply.
        finish_start();
        sd_bus_close_unref(bus);
    }

    bool ask(sd_bus* bus, const char* method, sd_bus_message_handler_t on_reply) {
        return sd_bus_call_method_async(bus, nullptr, PORTAL_SERVICE, PORTAL_PATH,
                                        SETTINGS_INTERFACE, method, on_reply, this, "ss",
                                        APPEARANCE, COLOR_SCHEME) >= 0;
    }

    void run_until_stopped(sd_bus* bus) {
        for (;;) {
            // A positive result means more messages may be queued, so processing repeats before
            // the next poll.
            const int processed = sd_bus_process(bus, nullptr);
            if (processed < 0) return;
            if (processed > 0) continue;
            pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0},
                             {stop_fd_, POLLIN, 0}};
            // EINTR just repeats the turn; any other poll failure ends the loop.
            if (poll(fds, 2, poll_timeout_ms(bus)) < 0 && errno != EINTR) return;
            // A readable eventfd means the destructor asked to stop.
            if (fds[1].revents != 0) return;
        }
    }

    static int poll_timeout_ms(sd_bus* bus) {
        std::uint64_t until = 0;
        // sd_bus_get_timeout reports an absolute CLOCK_MONOTONIC time in microseconds. No
        // deadline, or UINT64_MAX, becomes -1, which makes poll wait without limit.
        if (sd_bus_get_timeout(bus, &until) <= 0 || until == UINT64_MAX) return -1;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const std::uint64_t now_usec = static_cast<std::uint64_t>(now.tv_sec) * 1000000 +
                                       static_cast<std::uint64_t>(now.tv_nsec) / 1000;
        if (until <= now_usec) return 0;
        // Rounds up so that poll does not wake before the deadline: 1500 microseconds left gives
        // (1500 + 999) / 1000 = 2 ms.
        return static_cast<int>((until - now_usec + 999) / 1000);
    }

    static int on_read_one_reply(sd_bus_message* reply, void* self, sd_bus_error*) {
        auto* theme = static_cast<PortalSystemTheme*>(self);
        const sd_bus_error* error = sd_bus_message_get_error(reply);
        // A portal without ReadOne answers UnknownMethod. The older Read is then asked, and its
        // reply, not this one, finishes the start.
        if (error && sd_bus_error_has_name(error, SD_BUS_ERROR_UNKNOWN_METHOD)) {
            if (theme->ask(sd_bus_message_get_bus(reply), "Read",
                           &PortalSystemTheme::on_read_reply)) {
                return 0;
            }
        }
        theme->take_answer(reply);
        return 0;
    }

    static int on_read_reply(sd_bus_message* reply, void* self, sd_bus_error*) {
        static_cast<PortalSystemTheme*>(self)->take_answer(reply);
        return 0;
    }

    static int on_setting_changed(sd_bus_message* signal, void* self, sd_bus_error*) {
        const char* name_space = nullptr;
        const char* key = nullptr;
        // The signal carries namespace, key and value. The first two are checked here as well as
        // in the match rule, and the value follows them.
        if (sd_bus_message_read(signal, "ss", &name_space, &key) < 0 ||
            std::strcmp(name_space, APPEARANCE) != 0 || std::strcmp(key, COLOR_SCHEME) != 0) {
            return 0;
        }
        const std::optional<std::uint32_t> scheme = read_color_scheme(signal);
        // A missing or unreadable value counts as light, like any value other than PREFER_DARK.
        static_cast<PortalSystemTheme*>(self)->set_dark(scheme == PREFER_DARK);
        return 0;
    }

    void take_answer(sd_bus_message* reply) {
        // An error reply leaves the look light.
        const bool failed = sd_bus_message_is_method_error(reply, nullptr) > 0;
        const std::optional<std::uint32_t> scheme =
            failed ? std::nullopt : read_color_scheme(reply);
        set_dark(scheme == PREFER_DARK);
        finish_start();
    }

    void set_dark(bool dark) {
        // exchange makes the compare and the store one step, so on_change fires once per real
        // flip, on the listener thread.
        if (dark_.exchange(dark) != dark && on_change_) on_change_();
    }

    void finish_start() {
        {
            std::lock_guard lock(start_mutex_);
            // started_ is set under the mutex so that the constructor's predicate cannot miss the
            // notify.
            started_ = true;
        }
        start_done_.notify_all();
    }

    std::function<void()> on_change_;
    std::atomic<bool> dark_ = false;
    int stop_fd_;
    std::mutex start_mutex_;
    std::condition_variable start_done_;
    bool started_ = false;
    std::thread listener_;
};

}  // namespace

std::unique_ptr<SystemTheme> create_system_theme(std::function<void()> on_change) {
    return std::make_unique<PortalSystemTheme>(std::move(on_change));
}
