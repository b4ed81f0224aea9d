#pragma once
// The keyboard as the X server holds it, seen from a connection of the test's own: the keymap,
// the locked group, the keys held down, and every keymap change since the connection opened.

#include <map>
#include <string>
#include <vector>

struct _XDisplay;

class ServerKeyboard {
  public:
    // Throws std::runtime_error when the display cannot be opened.
    explicit ServerKeyboard(const std::string& display_name);
    ~ServerKeyboard();
    ServerKeyboard(const ServerKeyboard&) = delete;
    ServerKeyboard& operator=(const ServerKeyboard&) = delete;

    // Every keycode's keysyms, all groups and levels (core mapping), trailing empty ones dropped.
    std::map<unsigned, std::vector<unsigned long>> keymap() const;
    // The keycodes to which the server maps no keysym at all.
    std::vector<unsigned> empty_keycodes() const;
    // Keycodes held down right now (XQueryKeymap).
    std::vector<unsigned> keys_down() const;
    // Keycodes the server repeats while they are held (the per-key repeat mask).
    std::vector<unsigned> repeating_keys() const;
    // Adds the keycode to the modifier map under a modifier (ShiftMapIndex .. Mod5MapIndex).
    void add_to_modifier_map(unsigned keycode, int modifier_index) const;
    // The locked group (0 the first), and locking one, as a layout switch does.
    unsigned locked_group() const;
    void lock_group(unsigned group) const;
    // How many keymap changes (XKB map notifications) the server has sent since construction.
    int keymap_changes();

  private:
    _XDisplay* display_;
    int xkb_event_base_ = 0;
    int changes_ = 0;
};
