// The test program's own effect registrars, in a source file of their own: the registry test
// finds them at run time only if static registration works across object files.
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"
#include "support/TreeTestEffects.h"

using Tolvane::Core::RenderEffectRegistrar;
using namespace TolvaneTest;

namespace {

RenderEffectRegistrar<InvertTestEffect> TestInvertHelper(InvertTestEffect::kMatchName);
// A second name of the same class, as "ADBE Fast Blur" is of the Gaussian blur.
RenderEffectRegistrar<InvertTestEffect> TestInvertAliasHelper("TL_Test_Invert_Alias");
RenderEffectRegistrar<GrowTestEffect> TestGrowHelper(GrowTestEffect::kMatchName);
RenderEffectRegistrar<FailingTestEffect> TestFailHelper(FailingTestEffect::kMatchName);

}  // namespace
