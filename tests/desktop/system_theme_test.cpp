/*
 * Checks create_system_theme against a fake desktop portal served on a private session bus. The
 * colour scheme read at start sets prefers_dark, and later changes from the portal must be
 * followed and reported through the callback. A bus with no portal, or no reachable bus, gives the
 * light look. ChangeCounter counts the callback calls under a mutex, so the test thread can wait
 * for a given number of reports.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "platform/desktop/system_theme.hpp"
#include "support/desktop_portal.hpp"
#include "support/scoped_environment.hpp"
#include "support/wait_until.hpp"

namespace {

// Counts change callbacks, which can come from another thread, and lets the test thread block
// until a count is reached.
class ChangeCounter {
  public:
    std::function<void()> callback() {
        return [this] {
            std::lock_guard lock(mutex_);
            ++count_;
            changed_.notify_all();
        };
    }
    // Returns false if the count is not reached within 30 seconds, so a missing report fails the
    // test instead of hanging it.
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
    // Points the session bus variable at the private bus, so the theme under test talks to the
    // fake portal and not to the desktop's bus.
    SystemThemePortal() { environment.set("DBUS_SESSION_BUS_ADDRESS", bus.address()); }

    PrivateSessionBus bus;
    ScopedEnvironment environment;
};

TEST_F(SystemThemePortal, ColourSchemeAtStartGivesTheLook) {
    struct Case {
        std::uint32_t scheme;
        bool has_read_one;
        bool dark;
    };
    // Only scheme 1 is dark; 0 and 2 are light. has_read_one picks which of the two read methods
    // the fake portal offers, and the look must be the same with either.
    for (const Case& c : {Case{1, true, true}, Case{0, true, false}, Case{2, true, false},
                          Case{1, false, true}, Case{0, false, false}}) {
        FakePortal portal(bus.address(), c.scheme, c.has_read_one);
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

    // Each change must raise the callback once; waiting for a count of 2 after the second change
    // shows that it was reported separately.
    portal.change(1);
    ASSERT_TRUE(changes.wait_for(1));
    EXPECT_TRUE(theme->prefers_dark());

    portal.change(2);
    ASSERT_TRUE(changes.wait_for(2));
    EXPECT_FALSE(theme->prefers_dark());
}

// No FakePortal is started on the fixture's bus here, so nothing answers the theme's request.
TEST_F(SystemThemePortal, BusWithoutPortalGivesLight) {
    const auto theme = create_system_theme({});
    EXPECT_FALSE(theme->prefers_dark());
}

TEST(SystemTheme, NoSessionBusGivesLight) {
    ScopedEnvironment environment;
    environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    // XDG_RUNTIME_DIR is unset too; with no bus to reach, the theme must still be created and
    // report light.
    environment.set("XDG_RUNTIME_DIR", std::nullopt);
    const auto theme = create_system_theme({});
    EXPECT_FALSE(theme->prefers_dark());
}

}  // namespace
