#pragma once
// Presses and releases keys, given as Unicode characters, in the desktop session.

#include <functional>
#include <memory>
#include <vector>

class KeyInjector {
  public:
    virtual ~KeyInjector() = default;
    // False when the key cannot be pressed or released; the caller drops the event.
    virtual bool press(char32_t character) = 0;
    virtual bool release(char32_t character) = 0;
    // Lets go of every key this injector still holds down.
    virtual void release_all() = 0;
    // The characters that steps may press, the most wanted first: where the desktop must be
    // changed before it can type one, that is done now rather than at the step. Called again
    // whenever they change and after a layout change was announced; cheap when nothing changed.
    virtual void keep_ready(const std::vector<char32_t>& characters) { (void)characters; }
};

// `on_layout_change` is called, from any thread, when the desktop's keyboard layout changes,
// so that the caller calls keep_ready soon. Throws std::runtime_error with the reason when the
// desktop offers no key injection.
std::unique_ptr<KeyInjector> create_key_injector(std::function<void()> on_layout_change = {});

// True where running without an injector is a normal state (macOS, until the user grants the
// accessibility permission): the program then keeps trying to create one.
bool key_injector_may_be_missing();
