// Helpers of the frame-source tests: the colour-coded test movie (frame k is a solid colour
// coding k, see support/MediaTestSupport.h) written once per process, and reading back which
// frame a texture shows.
#pragma once

#include <memory>
#include <string>

#include "Render/GPU/GLTexture.h"
#include "support/GLTestContext.h"
#include "support/MediaTestSupport.h"

namespace FrameSourceTest {

// 64 x 48, 30 fps, 60 frames with a sine tone; written with MovieWriter on first use.
const std::string& codedMovie();
// The same pictures stored with a 90-degree display matrix, in quadrants (see MovieOptions).
const std::string& rotatedQuadrantMovie();

// The frame number coded by the texture's centre pixel, or -1.
int frameNumberOfTexture(const Tolvane::Core::GLTexture& texture);
// The frame number coded by the centre pixel of a packed B, G, R, A block of w x h.
int frameNumberOfBgra(const uint8_t* pixels, int width, int height);

}  // namespace FrameSourceTest
