// Turns a picture by a multiple of a quarter turn (videos whose metadata says they are
// rotated). The pass's own size is the turned size: (height, width) for a quarter or three
// quarters.
#pragma once

#include <cstdint>
#include <memory>

#include "Render/GPU/GLShader.h"
#include "Render/GPU/RenderPass.h"

namespace Tolvane::Core {

enum RotationType : int32_t {
    kRotationNone = 0,
    kRotationQuarter = 1,       // 90 degrees
    kRotationHalf = 2,          // 180 degrees
    kRotationThreeQuarter = 3,  // 270 degrees
};

class RotateRenderPass : public RenderPass {
public:
    static constexpr const char* kPassName = "ZE_Rotate_Pass";

    RotateRenderPass(RenderPassOwner* layer, int width, int height, RotationType type);
    // The angle in degrees, normalised to 0..359: type 0 below 46 or above 315, 1 for 46..135,
    // 2 for 136..225, 3 for 226..315.
    RotateRenderPass(RenderPassOwner* layer, int width, int height, int angle);
    ~RotateRenderPass() override;

    static RotationType RotationTypeFromAngle(int angle);
    RotationType rotationType() const { return mRotationType; }

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

private:
    void registerShader();

    RotationType mRotationType;
    GLuint mVertexBuffer = 0;
    std::shared_ptr<GLShader> mShader;
};

}  // namespace Tolvane::Core
