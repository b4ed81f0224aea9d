/*
 * Follows the AppsUseLightTheme value under the current user's Personalize key. The constructor
 * reads it once. A listener thread then waits on a registry change notification and a stop event,
 * rereads the value after each change and calls on_change only when the dark flag flips. The
 * destructor sets the stop event and joins the thread before closing the handles.
 */
#include <windows.h>

#include <atomic>
#include <utility>

#include "platform/desktop/system_theme.hpp"

namespace {

constexpr const wchar_t* PERSONALIZE_KEY =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

bool registry_prefers_dark(HKEY key) {
    // A missing or unreadable value leaves the look light; only a stored 0 means dark.
    DWORD light = 1;
    DWORD size = sizeof light;
    if (RegQueryValueExW(key, L"AppsUseLightTheme", nullptr, nullptr,
                         reinterpret_cast<BYTE*>(&light), &size) != ERROR_SUCCESS) {
        return false;
    }
    return light == 0;
}

class RegistrySystemTheme final : public SystemTheme {
  public:
    explicit RegistrySystemTheme(std::function<void()> on_change)
        : on_change_(std::move(on_change)) {
        if (RegOpenKeyExW(HKEY_CURRENT_USER, PERSONALIZE_KEY, 0, KEY_READ | KEY_NOTIFY, &key_) !=
            ERROR_SUCCESS) {
            // Without the key no events or thread are created, and the look stays light.
            key_ = nullptr;
            return;
        }
        dark_ = registry_prefers_dark(key_);
        changed_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        // The stop event is manual-reset, so it stays signaled once set. The change event is
        // auto-reset and rearms after each wake.
        stop_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (changed_ && stop_) {
            listener_ =
                CreateThread(nullptr, 0, &RegistrySystemTheme::listener_main, this, 0, nullptr);
        }
    }

    ~RegistrySystemTheme() override {
        if (listener_) {
            SetEvent(stop_);
            WaitForSingleObject(listener_, INFINITE);
            CloseHandle(listener_);
        }
        if (changed_) CloseHandle(changed_);
        if (stop_) CloseHandle(stop_);
        if (key_) RegCloseKey(key_);
    }

    bool prefers_dark() const override { return dark_.load(); }

  private:
    static DWORD WINAPI listener_main(void* self) {
        static_cast<RegistrySystemTheme*>(self)->listen();
        return 0;
    }

    void listen() {
        const HANDLE handles[2] = {changed_, stop_};
        for (;;) {
            // The notification fires once per registration, so it is registered again at the top
            // of every turn.
            if (RegNotifyChangeKeyValue(key_, FALSE, REG_NOTIFY_CHANGE_LAST_SET, changed_, TRUE) !=
                ERROR_SUCCESS) {
                return;
            }
            // Anything but the change event, whether the stop event or a failed wait, ends the
            // thread.
            if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0) return;
            const bool dark = registry_prefers_dark(key_);
            if (dark_.exchange(dark) != dark && on_change_) on_change_();
        }
    }

    std::function<void()> on_change_;
    std::atomic<bool> dark_ = false;
    HKEY key_ = nullptr;
    HANDLE changed_ = nullptr;
    HANDLE stop_ = nullptr;
    HANDLE listener_ = nullptr;
};

}  // namespace

std::unique_ptr<SystemTheme> create_system_theme(std::function<void()> on_change) {
    return std::make_unique<RegistrySystemTheme>(std::move(on_change));
}
