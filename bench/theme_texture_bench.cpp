#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

#include "ui/image_utils.hpp"

// Every heap allocation of the benchmark program is counted, so a benchmark can report how many
// fell into its loop.
namespace {
std::atomic<std::size_t> ALLOCATIONS{0};
}  // namespace

// Optimised, GCC sees the free of a block from this operator new and takes it for a mismatch.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
    ALLOCATIONS.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

class NoUploads final : public TextureUploader {
  public:
    TextureHandle upload(const std::string&, int, int, std::span<const std::uint8_t>) override {
        return nullptr;
    }
};

// One picture use of a frame that loads nothing: the look is the cached one. The loader binds
// what the table page's loaders bind (the uploader, the name and the width), by reference.
void BM_ThemeTextureFromTheCache(benchmark::State& state) {
    NoUploads textures;
    const bool dark = false;
    const char* image_name = "usb";
    const float width = 64;
    ThemeTextureCache cache{
        dark, std::make_shared<const Texture>("usb_light_theme", ImTextureID{}, 64, 160, [] {})};
    const std::size_t before = ALLOCATIONS.load();
    for (auto _ : state) {
        auto texture = get_theme_texture(cache, dark, [&] {
            return load_logo_texture(textures, dark, image_name, width, std::nullopt);
        });
        benchmark::DoNotOptimize(texture);
    }
    state.counters["allocations_per_call"] = benchmark::Counter(
        static_cast<double>(ALLOCATIONS.load() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ThemeTextureFromTheCache);

}  // namespace
