// Media fixtures and tree pairs of the decode-cache tests: a tree is built twice from one
// description, once with the decode cache and once without, so that their pictures can be
// compared byte for byte.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Render/Import/Model/Config.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "support/GLTestContext.h"

namespace DecodeCacheTest {

// A PNG of one colour (R, G, B, A), written with the engine's image writer.
std::string solidPng(const std::string& name, int width, int height, const uint8_t rgba[4]);
// A coded movie (frame k codes firstFrame + k) in the private temporary folder.
std::string movie(const std::string& name, int width, int height, int frames, int firstFrame,
                  double rotation = 0, int timescale = 30, int frameTicks = 1);
// A three-frame GIF of 8 x 8 with frames of 0.2 s: red, green, then blue over the top half.
std::string gif(const std::string& name);

struct CachedTree {
    std::unique_ptr<Tolvane::Core::Config> config;
    std::unique_ptr<Tolvane::Core::RenderManager> manager;
};

// A tree of the size, rate and length, with the decode cache (and its budget) or without, at
// the resolution ratio; fill adds its sources and layers.
CachedTree makeTree(void* glContext, int width, int height, double fps, unsigned long frames,
                    bool cache, float ratio, int64_t budget,
                    const std::function<void(Tolvane::Core::RenderManager&)>& fill);

// Draws composition frame k through the tree's own draw (which moves the decode cache) and
// reads the output back.
std::vector<TolvaneTest::Rgba8> drawFrame(Tolvane::Core::RenderManager& manager, int64_t k);

}  // namespace DecodeCacheTest
