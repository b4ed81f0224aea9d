#import <Foundation/Foundation.h>

#include <atomic>
#include <utility>

#include "platform/desktop/system_theme.hpp"

namespace {

bool defaults_prefer_dark() {
    @autoreleasepool {
        NSString* style =
            [[NSUserDefaults standardUserDefaults] stringForKey:@"AppleInterfaceStyle"];
        return style != nil && [style caseInsensitiveCompare:@"Dark"] == NSOrderedSame;
    }
}

class DefaultsSystemTheme final : public SystemTheme {
  public:
    explicit DefaultsSystemTheme(std::function<void()> on_change)
        : on_change_(std::move(on_change)), dark_(defaults_prefer_dark()) {
        // The distributed notification arrives on a queue of its own, not the main thread.
        queue_ = [[NSOperationQueue alloc] init];
        observer_ = [[NSDistributedNotificationCenter defaultCenter]
            addObserverForName:@"AppleInterfaceThemeChangedNotification"
                        object:nil
                         queue:queue_
                    usingBlock:^(NSNotification*) {
                      const bool dark = defaults_prefer_dark();
                      if (dark_.exchange(dark) != dark && on_change_) on_change_();
                    }];
    }

    // The block uses this object: one already queued when the observer goes has to finish
    // before the object does.
    ~DefaultsSystemTheme() override {
        [[NSDistributedNotificationCenter defaultCenter] removeObserver:observer_];
        [queue_ waitUntilAllOperationsAreFinished];
        [queue_ release];
    }

    bool prefers_dark() const override { return dark_.load(); }

  private:
    std::function<void()> on_change_;
    std::atomic<bool> dark_;
    NSOperationQueue* queue_ = nil;  // owned
    id observer_ = nil;
};

}  // namespace

std::unique_ptr<SystemTheme> create_system_theme(std::function<void()> on_change) {
    return std::make_unique<DefaultsSystemTheme>(std::move(on_change));
}
