#include <benchmark/benchmark.h>

#include <X11/XKBlib.h>

#include <string>
#include <vector>

#include "platform/keys/key_injector.hpp"
#include "platform/keys/keyboard_layout_x11.hpp"
#include "support/xvfb.hpp"

namespace {

// One step's press and release through the injector under Xvfb, each as the key drain makes it:
// the time until the server has taken both. The characters are stepped on in turn.
void step(benchmark::State& state, const std::string& layout, int group,
          const std::u32string& characters, bool made_ready) {
    Xvfb server({"-r"});
    server.set_keyboard_layout(layout);
    ScopedDisplayVariable display(server.display_name());
    if (group != 0) {
        DisplayConnection desktop(XOpenDisplay(server.display_name().c_str()));
        XkbLockGroup(desktop.get(), XkbUseCoreKbd, static_cast<unsigned>(group));
        XSync(desktop.get(), False);
    }
    auto injector = create_key_injector();
    if (made_ready) injector->keep_ready({characters.begin(), characters.end()});
    std::size_t next = 0;
    for (auto _ : state) {
        const char32_t character = characters[next];
        next = (next + 1) % characters.size();
        if (!injector->press(character) || !injector->release(character)) {
            state.SkipWithError("the injector refused the character");
            break;
        }
    }
}

// More Latin letters than a Russian layout has empty keycodes: each step binds one.
const std::u32string OUTNUMBERING =
    U"abcdefghijklmnopqrstuvwxyz\u00E0\u00E1\u00E2\u00E3\u00E4\u00E5\u00E6\u00E7\u00E8\u00E9";

BENCHMARK_CAPTURE(step, key_of_the_layout, "us", 0, U"a", false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(step, level_three_with_altgr, "de", 0, U"@", false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(step, key_of_another_group, "us,ru", 1, U"a", false)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(step, keycode_bound_ahead, "ru", 0, U"a", true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(step, keycode_bound_at_the_step, "ru", 0, OUTNUMBERING, false)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
