// The 1280x720 test clip that the media benchmarks decode, encode and compose: painted frames
// written once per program into the temp folder.
#pragma once

#include <string>

#include "RenderPlatforms/Linux/Services/Media/MovieWriterSettings.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"

namespace TolvaneBench {

constexpr int kClipWidth = 1280;
constexpr int kClipHeight = 720;
constexpr int kClipFps = 30;

// Paints picture k of the clip over the whole frame: a moving diagonal gradient with a little
// texture, so the encoder has real work to do.
void paintClipFrame(Tolvane::Core::PixelBuffer& frame, int k);

// 1280x720 at 30 fps; every other setting at the writer's default.
Tolvane::Core::MovieWriterSettings clipSettings();

// Writes `frames` painted pictures to `name` in the temp folder with `settings` (with sound
// when settings.audio: a quiet constant level for each picture's duration). Returns the path,
// or empty when the clip could not be written.
std::string writeClip(const std::string& name, int frames,
                      const Tolvane::Core::MovieWriterSettings& settings);

}  // namespace TolvaneBench
