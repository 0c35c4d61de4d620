#include "Render/Import/Model/BlankConfigUtils.h"

#include "Render/Foundation/Unique.h"

namespace Tolvane::Core {

BlankConfigUtils::BlankConfigUtils(int width, int height, double fps, unsigned long frameCount,
                                   const std::string& mainCompName, TemplateType type)
    : mWidth(width),
      mHeight(height),
      mFps(fps),
      mFrameCount(frameCount),
      mMainCompName(mainCompName),
      mTemplateType(type),
      mUuid(Unique::GenerateID()),
      mValid(width > 0 && height > 0 && fps > 0.0 && frameCount != 0 && !mainCompName.empty()) {}

BlankConfigUtils::~BlankConfigUtils() = default;

}  // namespace Tolvane::Core
