#pragma once
// A value behind a mutex. A holder whose scope is left by an exception poisons the lock, and
// every later lock() throws PoisonedLock, so nobody goes on with a half-updated value.

#include <exception>
#include <mutex>
#include <stdexcept>
#include <utility>

class PoisonedLock : public std::runtime_error {
  public:
    PoisonedLock() : std::runtime_error("a lock was poisoned: a thread failed while holding it") {}
};

template <typename T>
class Guarded {
  public:
    class Lock {
      public:
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        ~Lock() {
            if (std::uncaught_exceptions() > exceptions_at_lock_) owner_->poisoned_ = true;
            owner_->mutex_.unlock();
        }
        T& operator*() const { return owner_->value_; }
        T* operator->() const { return &owner_->value_; }

      private:
        friend class Guarded;
        explicit Lock(Guarded* owner)
            : owner_(owner), exceptions_at_lock_(std::uncaught_exceptions()) {}
        Guarded* owner_;
        int exceptions_at_lock_;
    };

    template <typename... Args>
    explicit Guarded(Args&&... args) : value_(std::forward<Args>(args)...) {}

    Lock lock() {
        mutex_.lock();
        if (poisoned_) {
            mutex_.unlock();
            throw PoisonedLock();
        }
        return Lock(this);
    }

  private:
    std::mutex mutex_;
    bool poisoned_ = false;
    T value_;
};
