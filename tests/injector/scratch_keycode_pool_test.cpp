#include "platform/scratch_keycode_pool.hpp"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

class FakeClock {
  public:
    std::chrono::steady_clock::time_point now{std::chrono::seconds(100)};
    ScratchKeycodePool::Clock clock() {
        return [this] { return now; };
    }
};

constexpr std::uint32_t SECTION = 0xa7;
constexpr std::uint32_t ADIAERESIS = 0xe4;
constexpr std::uint32_t EURO = 0x10020ac;

}  // namespace

TEST(ScratchKeycodePool, DistinctKeysymsTakeTheKeycodesInTurn) {
    FakeClock time;
    ScratchKeycodePool pool({250, 251, 252}, 1s, time.clock());
    for (auto [keysym, keycode] : {std::pair{SECTION, 250u}, {ADIAERESIS, 251u}, {EURO, 252u}}) {
        const auto lease = pool.acquire(keysym);
        ASSERT_TRUE(lease);
        EXPECT_EQ(lease->keycode, keycode);
        EXPECT_TRUE(lease->needs_binding);
        pool.release(keycode);
    }
    time.now += 1s;
    const auto lease = pool.acquire(0x1000142);
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->keycode, 250u);
}

TEST(ScratchKeycodePool, AKeysymStillBoundIsReusedWithoutBinding) {
    FakeClock time;
    ScratchKeycodePool pool({250, 251}, 1s, time.clock());
    ASSERT_TRUE(pool.acquire(SECTION));
    pool.release(250);
    for (auto later : {0ms, 500ms, 5000ms}) {
        time.now += later;
        const auto lease = pool.acquire(SECTION);
        ASSERT_TRUE(lease);
        EXPECT_EQ(lease->keycode, 250u);
        EXPECT_FALSE(lease->needs_binding);
        pool.release(250);
    }
}

TEST(ScratchKeycodePool, AKeycodeIsNotReboundWhileDownOrLingering) {
    FakeClock time;
    ScratchKeycodePool pool({250, 251}, 1s, time.clock());
    ASSERT_TRUE(pool.acquire(SECTION));  // stays down
    ASSERT_TRUE(pool.acquire(ADIAERESIS));
    pool.release(251);

    time.now += 999ms;
    EXPECT_FALSE(pool.acquire(EURO));

    time.now += 1ms;
    const auto lease = pool.acquire(EURO);
    ASSERT_TRUE(lease);
    EXPECT_EQ(lease->keycode, 251u);
    EXPECT_TRUE(lease->needs_binding);

    time.now += 1h;
    EXPECT_FALSE(pool.acquire(0x1000142)) << "both keycodes are down";
}

TEST(ScratchKeycodePool, NoKeycodesMeansNoLease) {
    ScratchKeycodePool pool({}, 1s);
    EXPECT_FALSE(pool.acquire(SECTION));
    EXPECT_TRUE(pool.bound_keycodes().empty());
}

TEST(ScratchKeycodePool, SettlesALingerAfterTheLastRelease) {
    FakeClock time;
    ScratchKeycodePool pool({250, 251, 252}, 1s, time.clock());
    EXPECT_EQ(pool.time_until_settled(), 0ns);

    ASSERT_TRUE(pool.acquire(SECTION));
    ASSERT_TRUE(pool.acquire(ADIAERESIS));
    pool.release(250);
    time.now += 300ms;
    pool.release(251);
    time.now += 200ms;
    EXPECT_EQ(pool.time_until_settled(), 800ms);
    EXPECT_EQ(pool.bound_keycodes(), (std::vector<unsigned>{250, 251}));

    time.now += 2s;
    EXPECT_EQ(pool.time_until_settled(), 0ns);
}
