/*
 * Checks that a Guarded lock becomes poisoned when an exception leaves the scope of a live holder,
 * and that it stays usable after a normal release. It also checks that a lock taken and released
 * entirely inside a destructor that runs during unrelated unwinding does not poison it.
 */
#include "module/guarded.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(Guarded, HolderThatThrowsPoisonsTheLock) {
    Guarded<int> value(1);
    try {
        auto held = value.lock();
        *held = 2;
        // The exception leaves while held is still alive, and that is what poisons the lock; the
        // value 2 written above is never read back.
        throw std::runtime_error("failed halfway");
    } catch (const std::runtime_error&) {
    }
    EXPECT_THROW(value.lock(), PoisonedLock);
    EXPECT_THROW(value.lock(), PoisonedLock) << "the lock stays poisoned";
}

TEST(Guarded, HolderThatReturnsLeavesTheLockUsable) {
    Guarded<int> value(1);
    { *value.lock() = 2; }
    EXPECT_EQ(*value.lock(), 2);
}

// A destructor that runs while an unrelated exception unwinds may still lock and unlock.
struct LocksWhileUnwinding {
    Guarded<int>& value;
    ~LocksWhileUnwinding() { *value.lock() += 1; }
};

TEST(Guarded, LockTakenDuringUnrelatedUnwindingDoesNotPoison) {
    Guarded<int> value(1);
    try {
        // locker's destructor runs during the unwinding, taking and releasing the lock itself, so
        // the value goes from 1 to 2.
        LocksWhileUnwinding locker{value};
        throw std::runtime_error("unrelated");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(*value.lock(), 2);
}

}  // namespace
