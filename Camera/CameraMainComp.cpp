/*
 * Hands a new time to the manager, which maps it and then sets it through the base class by
 * qualified name, so this override is not entered again.
 */
#include "Camera/CameraMainComp.h"

#include "Camera/CameraTemplateManager.h"

namespace Tolvane::Core {

CameraMainComp::CameraMainComp(CameraTemplateManager* manager, RenderComp* parent,
                               const std::string& name)
    : RenderComp(parent, name), mTemplateManager(manager) {}

CameraMainComp::~CameraMainComp() = default;

bool CameraMainComp::setCurrentCompTime(const TimeUnit& time) {
    return mTemplateManager->setCurrentTime(this, time);
}

}  // namespace Tolvane::Core
