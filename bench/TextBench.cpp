// Text layouts and CPU text images per second for a 200-character mixed-script paragraph
// (Latin, Chinese, Arabic, digits and emoji) in a wrapping box.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Render/Text/FontRegistry.h"
#include "Render/Text/TextBuilder.h"

using namespace Tolvane::Core;

namespace {

// Cycles through the pieces, counting a character at its first UTF-8 byte, and stops as soon as
// the 200th has been counted. One cycle holds 45 + 7 + 10 + 7 = 69 characters, so two cycles give
// 138 and the next three pieces bring it to exactly 200, ending on the space after the Arabic. Had
// the 200th been a multi-byte character, just its lead byte would have been copied, and the
// closing loop would drop it, leaving 199.
std::string paragraph() {
    const std::string pieces[] = {
        "The quick brown fox jumps over the lazy dog. ",
        "\xE4\xB8\xAD\xE6\x96\x87\xE6\x8E\x92\xE7\x89\x88\xE6\xB5\x8B\xE8\xAF\x95 ",
        "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7 \xD8\xA8\xD9\x83\xD9\x85 ",
        "2026 \xF0\x9F\x98\x80 ",
    };
    std::string text;
    size_t characters = 0;
    for (size_t i = 0; characters < 200; ++i) {
        const std::string& piece = pieces[i % 4];
        for (size_t at = 0; at < piece.size() && characters < 200; ++at) {
            text.push_back(piece[at]);
            // Continuation bytes have the form 10xxxxxx, so they are copied without being counted.
            if ((static_cast<unsigned char>(piece[at]) & 0xC0) != 0x80) ++characters;
        }
    }
    // Do not end inside a character.
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0xC0)
        text.pop_back();
    return text;
}

// Fonts are registered before the builder is made. Both benchmarks call this ahead of their timed
// loops, so font loading stays out of the rates.
TextBuilder builder() {
    for (const std::string& path : FontRegistry::SystemFontFiles())
        FontRegistry::LoadFontFile(path, FontRegistry::kSystemFontPriority);
    TextBuilder b(paragraph());
    b.setFontSize(32);
    b.setLineSpace(40);
    b.setTextType(kTextTypeBox);
    b.setTextBox(0, 0, 640, 2000);
    return b;
}

void BM_TextLayout(benchmark::State& state) {
    TextBuilder b = builder();
    std::vector<TextBuilder::LayoutData3> records;
    for (auto _ : state) {
        // Clearing keeps the capacity but drops the previous iteration's records, so the size
        // reported after the loop belongs to one layout.
        records.clear();
        float size = 0;
        benchmark::DoNotOptimize(b.layout(records, size));
    }
    state.counters["layouts/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["characters"] = static_cast<double>(records.size());
}
BENCHMARK(BM_TextLayout)->Unit(benchmark::kMillisecond);

void BM_TextCpuImage(benchmark::State& state) {
    TextBuilder b = builder();
    for (auto _ : state) {
        Vec2T<float> offset;
        TextBuilder::ImageDataS* image = b.drawToData(offset, false);
        benchmark::DoNotOptimize(image);
        // The pixel buffer goes back through free and the struct through delete, in that order
        // because the pointer lives in the struct. Both happen inside the loop, so their cost is
        // part of the rate.
        if (image) std::free(image->pixels);
        delete image;
    }
    state.counters["images/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TextCpuImage)->Unit(benchmark::kMillisecond);

}  // namespace
