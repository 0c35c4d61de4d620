/*
 * Throws while a frame is prepared once the shared threshold is reached, and registers both
 * throwing effects under their match names during static initialisation.
 */
#include "ThrowingTestEffects.h"

#include <new>
#include <stdexcept>

#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

namespace TolvaneTest {

std::atomic<int64_t> ThrowingTestEffect::sFromFrame{INT64_MAX};

void ThrowingTestEffect::prepareForFrame(const Tolvane::Core::TimeUnit& time) {
    // The threshold frame throws too: with sFromFrame at 5, frame 4 returns and frame 5 throws.
    if (time.frame() < sFromFrame.load()) return;
    if (mOutOfMemory) throw std::bad_alloc();
    throw std::runtime_error(ExceptionTestEffect::kMessage);
}

namespace {

Tolvane::Core::RenderEffectRegistrar<OutOfMemoryTestEffect> OutOfMemoryHelper(
    OutOfMemoryTestEffect::kMatchName);
Tolvane::Core::RenderEffectRegistrar<ExceptionTestEffect> ExceptionHelper(
    ExceptionTestEffect::kMatchName);

}  // namespace

}  // namespace TolvaneTest
