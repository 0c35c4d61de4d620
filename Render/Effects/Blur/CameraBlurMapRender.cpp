/*
 * Draws the blur map from uniforms alone, without an input texture. draw picks the fragment
 * program for the map type by putting a MAP_SHAPE define in front of the shared source, then
 * submitData turns the public placement fields into uniforms for that shape. The program is kept
 * until another type is asked for.
 */
#include "Render/Effects/Blur/CameraBlurMapRender.h"

#include <algorithm>
#include <string>

#include "Render/Foundation/Math/AffineT.h"

extern const char Render_Effects_Common_EffectVertexPlainB_glsl[];
extern const char Render_Effects_Blur_CameraBlurMapFragment_glsl[];

namespace Tolvane::Core {

namespace {

// Indexed by map type - 1, so the order must follow MapType: type 4 takes "circleColor". The
// unused first entry keeps the others in step.
const char* const kShapeNames[] = {"flatColor",   "linearGradient2", "linearGradient3",
                                   "circleColor", "squareColor",     "customLayer"};

}  // namespace

CameraBlurMapRender::CameraBlurMapRender(RenderPassOwner* layer)
    : mLayer(layer), mPass(std::string(), std::string(), EffectPassNaming::kB) {}

void CameraBlurMapRender::submitData(GLShader& shader, const Vec2T<float>& size, int type) const {
    const float w = size.x;
    const float h = size.y;
    shader.setUniform1f("feather", std::max(feather, 0.5f));
    shader.setUniform2f("scale", scale.x, scale.y);
    shader.setUniform2f("viewPort", w, h);
    shader.setUniform2f("texSize", w, h);
    shader.setUniform2f("center", center.x, center.y);
    AffineT<float> inverse;
    if (type != kCustomLayer) {
        // The ellipse applies its scale itself.
        const Vec2T<float> placementScale = type == kCircle ? Vec2T<float>(1.0f, 1.0f) : scale;
        AffineT<float> placement;
        placement.set(Vec2T<float>(w * 0.5f, h * 0.5f), center, placementScale, rotation);
        // With no inverse to be had, the matrix sends every pixel to one point. Its translation
        // leaves out the division by the determinant, which is zero here.
        if (!placement.inverse(inverse)) {
            // A zero scale: no linear part, the translation the inverse would have.
            inverse =
                AffineT<float>(0.0f, 0.0f, placement.b * placement.ty - placement.d * placement.tx,
                               0.0f, 0.0f, placement.c * placement.tx - placement.a * placement.ty);
        }
    }
    shader.setUniformMatrix3f("transform", &inverse, 1);
    if (type == kLinear2 || type == kLinear3) {
        shader.setUniform2f("linearPoint1", w * 0.5f, 0.0f);
        shader.setUniform2f("linearPoint2", w * 0.5f, h);
    } else if (type == kCircle || type == kSquare) {
        // A third of the longer side: 1920 x 1080 gives 640. For these shapes linearPoint1 carries
        // the middle of the map and linearPoint2 this length on both axes.
        const float m = static_cast<float>(std::max(w, h) / 1.5 * 0.5);
        shader.setUniform2f("linearPoint1", w * 0.5f, h * 0.5f);
        shader.setUniform2f("linearPoint2", m, m);
    }
}

bool CameraBlurMapRender::draw(const Vec2T<float>& size, int type) {
    if (type < kLinear2 || type > kSquare) return false;
    // mType starts as kFlat, which the check above turns away, so the first accepted draw builds a
    // program.
    if (type != mType || mPass.key().empty()) {
        const std::string fragment = std::string("#define MAP_SHAPE ") + kShapeNames[type - 1] +
                                     "\n" + Render_Effects_Blur_CameraBlurMapFragment_glsl;
        mPass.setProgram(mLayer, "ZE_Camera_Blur_Map_" + std::to_string(type), fragment,
                         Render_Effects_Common_EffectVertexPlainB_glsl);
        mType = type;
    }
    GLShader* shader = mPass.beginWithoutInput(mLayer);
    if (shader == nullptr) return false;
    submitData(*shader, size, type);
    mPass.draw();
    return true;
}

}  // namespace Tolvane::Core
