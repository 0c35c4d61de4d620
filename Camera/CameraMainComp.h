// The main composition of a camera template built into a host tree. Its only difference from a
// composition is its clock: the time it is given is mapped by its manager through the camera
// record's looping (CameraTemplateTiming.h) before it is set.
#pragma once

#include <string>

#include "Render/Tree/Compositions/RenderComp.h"

namespace Tolvane::Core {

class CameraTemplateManager;

class CameraMainComp : public RenderComp {
public:
    // Registered with the tree under the name, as every composition is.
    CameraMainComp(CameraTemplateManager* manager, RenderComp* parent, const std::string& name);
    ~CameraMainComp() override;

    // The manager's mapped frame becomes the current time; always true.
    bool setCurrentCompTime(const TimeUnit& time) override;

private:
    CameraTemplateManager* mTemplateManager;
};

}  // namespace Tolvane::Core
