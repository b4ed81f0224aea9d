#pragma once
// Presses and releases keys, given as Unicode characters, in the desktop session.

#include <memory>

class KeyInjector {
  public:
    virtual ~KeyInjector() = default;
    // False when the key cannot be pressed or released; the caller drops the event.
    virtual bool press(char32_t character) = 0;
    virtual bool release(char32_t character) = 0;
    // Lets go of every key this injector still holds down.
    virtual void release_all() = 0;
};

// Throws std::runtime_error with the reason when the desktop offers no key injection.
std::unique_ptr<KeyInjector> create_key_injector();

// True where running without an injector is a normal state (macOS, until the user grants the
// accessibility permission): the program then keeps trying to create one.
bool key_injector_may_be_missing();
