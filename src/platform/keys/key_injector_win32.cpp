#include <windows.h>

#include <memory>
#include <set>
#include <vector>

#include "platform/keys/key_injector.hpp"

namespace {

// UTF-16 units of a character; none for a surrogate half or a value beyond Unicode.
std::vector<WORD> utf16_units(char32_t character) {
    const auto code = static_cast<unsigned long>(character);
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return {};
    if (code < 0x10000) return {static_cast<WORD>(code)};
    const unsigned long offset = code - 0x10000;
    return {static_cast<WORD>(0xD800 + (offset >> 10)),
            static_cast<WORD>(0xDC00 + (offset & 0x3FF))};
}

class Win32KeyInjector final : public KeyInjector {
  public:
    Win32KeyInjector() = default;
    Win32KeyInjector(const Win32KeyInjector&) = delete;
    Win32KeyInjector& operator=(const Win32KeyInjector&) = delete;
    ~Win32KeyInjector() override { release_all(); }

    bool press(char32_t character) override {
        if (!send(character, false)) return false;
        held_.insert(character);
        return true;
    }

    bool release(char32_t character) override {
        const auto held = held_.find(character);
        if (held == held_.end()) return true;
        held_.erase(held);
        return send(character, true);
    }

    void release_all() override {
        while (!held_.empty()) release(*held_.begin());
    }

  private:
    // KEYEVENTF_UNICODE types the character itself, whatever the keyboard layout.
    static bool send(char32_t character, bool up) {
        const std::vector<WORD> units = utf16_units(character);
        if (units.empty()) return false;
        std::vector<INPUT> inputs;
        for (WORD unit : units) {
            INPUT input{};
            input.type = INPUT_KEYBOARD;
            input.ki.wScan = unit;
            input.ki.dwFlags = KEYEVENTF_UNICODE | (up ? KEYEVENTF_KEYUP : 0);
            inputs.push_back(input);
        }
        const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
        return sent == inputs.size();
    }

    std::set<char32_t> held_;
};

}  // namespace

std::unique_ptr<KeyInjector> create_key_injector(std::function<void()>) {
    return std::make_unique<Win32KeyInjector>();
}

bool key_injector_may_be_missing() { return false; }
