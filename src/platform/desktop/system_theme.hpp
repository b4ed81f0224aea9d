#pragma once
// Follows the desktop's light or dark preference: read at start and watched while it lives.

#include <functional>
#include <memory>

class SystemTheme {
  public:
    virtual ~SystemTheme() = default;
    // True when the system prefers the dark look; light also when the system does not say.
    virtual bool prefers_dark() const = 0;
};

// `on_change` runs on a thread of this layer whenever the preference changes; it must not
// block. Never fails: without a way to ask, the look stays light.
std::unique_ptr<SystemTheme> create_system_theme(std::function<void()> on_change);
