/*
 * Bends the faces of a picture in one fragment pass. addFace reduces a face's landmarks on the CPU
 * to the points the warp needs, and drawSelf sends those points with the strengths and draws. The
 * warp program is built as text in the constructor for the layout's face count, with a numbered
 * set of uniforms per face. Faces pile up until clearFaces or unprepare, so a caller with new
 * landmarks clears the old ones first. With no face stored, a second program copies the input.
 */
#include "Render/Effects/Face/FaceWarpEffect.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Render/Effects/Common/EffectSize.h"
#include "Render/Tree/Layers/RenderLayer.h"

extern const char Render_Effects_Face_FaceReshapeWarp_glsl[];
extern const char Render_Effects_Common_EffectVertexPlainA_glsl[];
extern const char Render_Effects_Keying_KeyingCopyFragment_glsl[];

namespace Tolvane::Core {

namespace {

// Faces a warp program can take (uniform names end in 1..kMaxProgramFaces).
constexpr int kMaxProgramFaces = 3;

std::string warpFragment(int faces) {
    std::ostringstream s;
    s << Render_Effects_Face_FaceReshapeWarp_glsl;
    for (int face = 1; face <= faces; ++face) {
        s << "uniform highp vec2 points" << face << "[" << FaceWarpLayout::kRoleCount << "];\n"
          << "uniform highp vec2 leftEyeCenter" << face << ";\n"
          << "uniform highp vec2 rightEyeCenter" << face << ";\n"
          << "uniform highp float eyeDistance" << face << ";\n";
    }
    // c is a position in pixels with y turned over. The calls added below are chained: each face
    // warps the c left by the face before it, so the order of the faces matters.
    s << "void main() {\n"
         "    vec2 c = vec2(textureCoords.x, 1.0 - textureCoords.y) * viewPort;\n";
    for (int face = 1; face <= faces; ++face) {
        s << "    if (numFaces >= " << face << ") c = warpFace(c";
        for (int i = 0; i < FaceWarpLayout::kRoleCount; ++i) {
            s << ", points" << face << "[" << i << "]";
        }
        s << ", leftEyeCenter" << face << ", rightEyeCenter" << face << ", eyeDistance" << face
          << ", " << (face == 1 ? "true" : "false") << ");\n";
    }
    // Undoes the turn of y, then applies flip: for flip = 1 the factor is 1 and the shift 0, so v
    // stays; for flip = -1 they are -1 and 1, so v becomes 1 - v.
    s << "    vec2 uv = vec2(c.x / viewPort.x, (1.0 - c.y / viewPort.y) * sign(flip) + "
         "step(flip, 0.0));\n"
         "    gl_FragColor = texture2D(texture_q1k, uv);\n"
         "}\n";
    return s.str();
}

// The per-face uniforms, by face.
const char* const kPointsName[kMaxProgramFaces] = {"points1", "points2", "points3"};
const char* const kLeftName[kMaxProgramFaces] = {"leftEyeCenter1", "leftEyeCenter2",
                                                 "leftEyeCenter3"};
const char* const kRightName[kMaxProgramFaces] = {"rightEyeCenter1", "rightEyeCenter2",
                                                  "rightEyeCenter3"};
const char* const kDistanceName[kMaxProgramFaces] = {"eyeDistance1", "eyeDistance2",
                                                     "eyeDistance3"};

}  // namespace

// The layout is held by reference, so it must outlive the effect and its copies.
FaceWarpEffect::FaceWarpEffect(RenderLayer* layer, const std::string& matchName,
                               const FaceWarpLayout& layout, float eyeStrengthFloor)
    : RenderEffect(layer, matchName),
      mLayout(layout),
      mEyeStrengthFloor(eyeStrengthFloor),
      mWarp(matchName + (layout.maxFaces == 2 ? "_firstShader" : "_shader"),
            warpFragment(std::min(layout.maxFaces, kMaxProgramFaces)), EffectPassNaming::kA,
            Render_Effects_Common_EffectVertexPlainA_glsl),
      mCopy(matchName + "_flatShader", Render_Effects_Keying_KeyingCopyFragment_glsl) {
    mWarp.registerProgram(mParent);
    mCopy.registerProgram(mParent);
}

// The face list is not copied: a copy has the strengths but draws the plain input until it is
// given faces.
FaceWarpEffect::FaceWarpEffect(const FaceWarpEffect& other)
    : RenderEffect(other),
      mLayout(other.mLayout),
      mEyeStrengthFloor(other.mEyeStrengthFloor),
      mFaceShave(other.mFaceShave),
      mEyeEnlarge(other.mEyeEnlarge),
      mChinChange(other.mChinChange),
      mFaceSlim(other.mFaceSlim),
      mMouthAdjust(other.mMouthAdjust),
      mNoseAdjust(other.mNoseAdjust),
      mNoseWidth(other.mNoseWidth),
      mForeHead(other.mForeHead),
      mWarp(other.mWarp),
      mCopy(other.mCopy) {}

bool FaceWarpEffect::addFace(const float* points, int count) {
    if (points == nullptr || !acceptsCount(count)) return false;
    // count is in floats, two per landmark: a layout of 100 landmarks is full at 200.
    const bool full = count == 2 * mLayout.points;
    // A landmark the face does not have reads as (0, 0).
    const auto at = [&](int index) {
        // With count 200, index 99 reads floats 198 and 199, and index 100 falls back to the
        // origin.
        return 2 * index + 1 < count ? Vec2T<float>(points[2 * index], points[2 * index + 1])
                                     : Vec2T<float>(0, 0);
    };
    FaceInfo face;
    face.roles.resize(2 * FaceWarpLayout::kRoleCount);
    for (int r = 0; r < FaceWarpLayout::kRoleCount; ++r) {
        const Vec2T<float> a = at(mLayout.roles[r][0]);
        const Vec2T<float> b = at(mLayout.roles[r][1]);
        face.roles[2 * r] = (a.x + b.x) / 2;
        face.roles[2 * r + 1] = (a.y + b.y) / 2;
    }
    if (full) {
        const auto centre = [&](const int(&eye)[4]) {
            return Vec2T<float>((at(eye[0]).x + at(eye[1]).x) / 2,
                                (at(eye[2]).y + at(eye[3]).y) / 2);
        };
        face.leftEye = centre(mLayout.leftEye);
        face.rightEye = centre(mLayout.rightEye);
        const float dx = face.leftEye.x - face.rightEye.x;
        const float dy = face.leftEye.y - face.rightEye.y;
        face.eyeDistance = std::sqrt(dx * dx + dy * dy);
    }
    mFaces.push_back(std::move(face));
    return true;
}

bool FaceWarpEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || mParent == nullptr) return false;
    if (mFaces.empty()) {
        if (mCopy.begin(mParent, *input) == nullptr) return false;
        mCopy.draw();
        return true;
    }
    const Vec2i size = EffectWorkingSize(*this);
    if (size.x <= 0 || size.y <= 0) return false;
    GLShader* shader = mWarp.begin(mParent, *input);
    if (shader == nullptr) return false;
    shader->setUniform2f("viewPort", static_cast<float>(size.x), static_cast<float>(size.y));
    shader->setUniform1f("faceShaveStrength", mFaceShave);
    shader->setUniform1f("foreHeadEnlargeStrength", mForeHead);
    // Only an exact 0 is replaced; a strength smaller than the floor, or a negative one, is sent
    // unchanged.
    shader->setUniform1f("eyeEnlargeStrength",
                         mEyeEnlarge == 0.0f ? mEyeStrengthFloor : mEyeEnlarge);
    shader->setUniform1f("chinChangeStrength", mChinChange);
    shader->setUniform1f("faceSlimStrength", mFaceSlim);
    shader->setUniform1f("mouthAdjustStrength", mMouthAdjust);
    shader->setUniform1f("noseLengthStrength", mNoseAdjust);
    shader->setUniform1f("noseWidthStrength", mNoseWidth);
    // Faces past the limit stay stored but are not drawn: five faces with maxFaces 2 warp the
    // first two. The limit also keeps f inside the name tables and the uniforms the program
    // declares.
    const int faces =
        std::min({static_cast<int>(mFaces.size()), mLayout.maxFaces, kMaxProgramFaces});
    for (int f = 0; f < faces; ++f) {
        const FaceInfo& face = mFaces[f];
        // The count is in vec2 elements, so 24 stands for the 48 floats in roles.
        shader->setUniform2fv(kPointsName[f], face.roles.data(), FaceWarpLayout::kRoleCount);
        shader->setUniform2f(kLeftName[f], face.leftEye);
        shader->setUniform2f(kRightName[f], face.rightEye);
        shader->setUniform1f(kDistanceName[f], face.eyeDistance);
    }
    shader->setUniform1i("numFaces", faces);
    mWarp.draw();
    return true;
}

// The strengths survive, the faces do not: a later draw copies the input until addFace is called
// again.
void FaceWarpEffect::unprepare() {
    mWarp.release();
    mCopy.release();
    clearFaces();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
