// Loaders of the blur family's ZE1 records.
#include "Render/Import/ZE1/ZE1_EffectLoaders.h"

namespace Tolvane::Core {

namespace {

// The registry makes the Gaussian blur for each of these names.
ZE1EffectLoaderRegistrar gaussian("ZE_Gaussian_Blur",
                                  &ZE1_EffectConstructor::LoadGaussianBlurEffect);
ZE1EffectLoaderRegistrar gaussian2("ADBE Gaussian Blur 2",
                                   &ZE1_EffectConstructor::LoadGaussianBlurEffect);
ZE1EffectLoaderRegistrar gaussianLegacy("ADBE Gaussian Blur",
                                        &ZE1_EffectConstructor::LoadGaussianBlurEffect);
ZE1EffectLoaderRegistrar fastBlur("ADBE Fast Blur", &ZE1_EffectConstructor::LoadGaussianBlurEffect);
ZE1EffectLoaderRegistrar boxBlur("ADBE Box Blur2", &ZE1_EffectConstructor::LoadGaussianBlurEffect);

}  // namespace

}  // namespace Tolvane::Core
