#include <ApplicationServices/ApplicationServices.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "platform/keys/key_injector.hpp"

namespace {

std::vector<UniChar> utf16_units(char32_t character) {
    const auto code = static_cast<unsigned long>(character);
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return {};
    if (code < 0x10000) return {static_cast<UniChar>(code)};
    const unsigned long offset = code - 0x10000;
    return {static_cast<UniChar>(0xD800 + (offset >> 10)),
            static_cast<UniChar>(0xDC00 + (offset & 0x3FF))};
}

class MacKeyInjector final : public KeyInjector {
  public:
    explicit MacKeyInjector(CGEventSourceRef source) : source_(source) {}
    MacKeyInjector(const MacKeyInjector&) = delete;
    MacKeyInjector& operator=(const MacKeyInjector&) = delete;
    ~MacKeyInjector() override {
        release_all();
        CFRelease(source_);
    }

    bool press(char32_t character) override {
        if (!post(character, true)) return false;
        held_.insert(character);
        return true;
    }

    bool release(char32_t character) override {
        const auto held = held_.find(character);
        if (held == held_.end()) return true;
        held_.erase(held);
        return post(character, false);
    }

    void release_all() override {
        while (!held_.empty()) release(*held_.begin());
    }

  private:
    // The event carries the character itself, so the keyboard layout does not matter.
    bool post(char32_t character, bool down) {
        const std::vector<UniChar> units = utf16_units(character);
        if (units.empty()) return false;
        CGEventRef event = CGEventCreateKeyboardEvent(source_, 0, down);
        if (event == nullptr) return false;
        CGEventKeyboardSetUnicodeString(event, static_cast<UniCharCount>(units.size()),
                                        units.data());
        CGEventPost(kCGHIDEventTap, event);
        CFRelease(event);
        return true;
    }

    CGEventSourceRef source_;
    std::set<char32_t> held_;
};

}  // namespace

std::unique_ptr<KeyInjector> create_key_injector(std::function<void()>) {
    // Without the accessibility permission the system drops posted events silently.
    if (!AXIsProcessTrusted()) {
        throw std::runtime_error(
            "the keyboard injector cannot be created: the program lacks the accessibility "
            "permission");
    }
    CGEventSourceRef source = CGEventSourceCreate(kCGEventSourceStateHIDSystemState);
    if (source == nullptr) {
        throw std::runtime_error(
            "the keyboard injector cannot be created: no keyboard event source");
    }
    return std::make_unique<MacKeyInjector>(source);
}

bool key_injector_may_be_missing() { return true; }
