/*
 * Tests create_system_theme against a fake desktop portal on a private session bus. It checks the
 * colour scheme read at start, changes reported through the callback, and the light default when
 * there is no portal or no bus. ScopedEnv points DBUS_SESSION_BUS_ADDRESS at the private bus for
 * the fixture's lifetime and restores it afterwards. ChangeCounter lets a test block until the
 * callback has run a given number of times.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/system_theme.hpp"
#include "support/desktop_portal.hpp"
#include "support/wait_until.hpp"

namespace {

class ScopedEnv {
  public:
    // Saves any earlier value before changing it so the destructor can put it back; a null value
    // unsets the variable instead.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    // Restores the saved value, or unsets the variable when it had none; name_ is only a pointer,
    // so the name must outlive this object.
    ~ScopedEnv() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::optional<std::string> old_;
};

class ChangeCounter {
  public:
    // The callback holds this, so the counter must outlive whoever calls it; each call bumps the
    // count under the mutex and wakes every waiter.
    std::function<void()> callback() {
        return [this] {
            std::lock_guard lock(mutex_);
            ++count_;
            changed_.notify_all();
        };
    }
    // Returns false if fewer than count calls arrived within 30 seconds; the predicate also covers
    // a count already reached and spurious wakeups.
    bool wait_for(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return count_ >= count; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int count_ = 0;
};

class SystemThemePortal : public ::testing::Test {
  protected:
    PrivateSessionBus bus;
    // Declared after bus, so it is built from an existing bus's address and restored before the
    // bus is destroyed.
    ScopedEnv address{"DBUS_SESSION_BUS_ADDRESS", bus.address().c_str()};
};

TEST_F(SystemThemePortal, ColourSchemeAtStartGivesTheLook) {
    struct Case {
        std::uint32_t scheme;
        bool has_read_one;
        bool dark;
    };
    // In these cases only scheme 1 gives dark, while 0 and 2 give light, with has_read_one either
    // on or off.
    for (const Case& c : {Case{1, true, true}, Case{0, true, false}, Case{2, true, false},
                          Case{1, false, true}, Case{0, false, false}}) {
        FakePortal portal(bus.address(), c.scheme, c.has_read_one);
        // No callback is needed here; only prefers_dark is checked.
        const auto theme = create_system_theme({});
        // A slow portal answers after the start; the look follows then.
        ASSERT_TRUE(wait_until([&] { return portal.answers() > 0; }));
        EXPECT_TRUE(wait_until([&] { return theme->prefers_dark() == c.dark; }))
            << "scheme " << c.scheme << (c.has_read_one ? " ReadOne" : " Read");
    }
}

TEST_F(SystemThemePortal, ChangeOnTheDesktopIsFollowedAndReported) {
    FakePortal portal(bus.address(), 0, true);
    ChangeCounter changes;
    const auto theme = create_system_theme(changes.callback());
    // The theme subscribes before it asks, so once asked it hears every change.
    ASSERT_TRUE(wait_until([&] { return portal.answers() > 0; }));
    ASSERT_FALSE(theme->prefers_dark());

    portal.change(1);
    ASSERT_TRUE(changes.wait_for(1));
    EXPECT_TRUE(theme->prefers_dark());

    portal.change(2);
    ASSERT_TRUE(changes.wait_for(2));
    EXPECT_FALSE(theme->prefers_dark());
}

// The fixture's bus is running, but no FakePortal is registered on it.
TEST_F(SystemThemePortal, BusWithoutPortalGivesLight) {
    const auto theme = create_system_theme({});
    EXPECT_FALSE(theme->prefers_dark());
}

// No fixture, so no bus: the address names a path that does not exist and XDG_RUNTIME_DIR is
// unset, yet the theme must still come out light.
TEST(SystemTheme, NoSessionBusGivesLight) {
    const ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    const ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    const auto theme = create_system_theme({});
    EXPECT_FALSE(theme->prefers_dark());
}

}  // namespace
