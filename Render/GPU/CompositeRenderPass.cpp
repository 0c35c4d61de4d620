#include "Render/GPU/CompositeRenderPass.h"

#include <algorithm>
#include <cmath>

#include "Render/Foundation/Math/EulerT.h"
#include "Render/Foundation/Math/QuaternionT.h"
#include "Render/GPU/BlendModes.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/FullScreenRenderPass.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLShaderManager.h"
#include "Render/GPU/GLTextureManager.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/GPU/RenderPassOwner.h"
#include "Render/GPU/Shaders/ShaderSources.h"

namespace Tolvane::Core {

namespace {

// Floats per vertex: x, y, u, v, 0, coverage.
constexpr int kFloatsPerVertex = 6;
constexpr GLsizei kStride = kFloatsPerVertex * sizeof(float);
// A matte matrix column shorter than this collapses an axis.
constexpr float kDegenerateColumn = 1e-5f;
// Any Euler angle above this (radians) counts as a rotation that needs anti-aliased edges.
constexpr float kRotationEpsilon = 1e-6f;
// Output pixels beyond which a quad's anti-aliased rim (about one pixel wide) cannot reach.
constexpr float kRimMargin = 2.0f;
// How near (in output pixels) a corner of the output may lie to the quad's edge and still count
// as covered: a quarter pixel.
constexpr float kCornerTolerance = 0.25f;

// box with margin pixels added on every side; an empty box stays empty.
PixelBox grownBy(const PixelBox& box, int margin) {
    if (box.empty()) return PixelBox{};
    return PixelBox{box.x - margin, box.y - margin, box.width + 2 * margin,
                    box.height + 2 * margin};
}

float lengthOfColumn(const Mat4T<float>& m, int col) {
    const float x = m.at(0, col), y = m.at(1, col), z = m.at(2, col);
    return std::sqrt(x * x + y * y + z * z);
}

// m applied to (x, y, 0, 1), divided by w.
Vec2T<float> project(const Mat4T<float>& m, float x, float y) {
    const float px = m.at(0, 0) * x + m.at(0, 1) * y + m.at(0, 3);
    const float py = m.at(1, 0) * x + m.at(1, 1) * y + m.at(1, 3);
    const float pw = m.at(3, 0) * x + m.at(3, 1) * y + m.at(3, 3);
    return Vec2T<float>(px / pw, py / pw);
}

float cross(const Vec2T<float>& a, const Vec2T<float>& b) { return a.x * b.y - a.y * b.x; }

Vec2T<float> minus(const Vec2T<float>& a, const Vec2T<float>& b) {
    return Vec2T<float>(a.x - b.x, a.y - b.y);
}

float length(const Vec2T<float>& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// Distance of p from the line through a and b.
float distanceToLine(const Vec2T<float>& p, const Vec2T<float>& a, const Vec2T<float>& b) {
    const Vec2T<float> ab = minus(b, a);
    const float len = length(ab);
    if (len == 0.0f) return length(minus(p, a));
    return std::fabs(cross(ab, minus(p, a))) / len;
}

// p lies within the tolerance of the segment a-b (its line, and not beyond either end by more
// than the tolerance).
bool nearSegment(const Vec2T<float>& p, const Vec2T<float>& a, const Vec2T<float>& b) {
    const Vec2T<float> ab = minus(b, a);
    const float len = length(ab);
    if (len == 0.0f) return length(minus(p, a)) <= kCornerTolerance;
    const float along = (ab.x * (p.x - a.x) + ab.y * (p.y - a.y)) / len;
    if (along < -kCornerTolerance || along > len + kCornerTolerance) return false;
    const float d = cross(ab, minus(p, a)) / len;
    return d * d < kCornerTolerance * kCornerTolerance;
}

// Even-odd crossing rule.
bool insideQuad(const Vec2T<float>& p, const Vec2T<float>* q) {
    bool inside = false;
    for (int i = 0, j = 3; i < 4; j = i++) {
        if ((q[i].y > p.y) != (q[j].y > p.y) &&
            p.x < (q[j].x - q[i].x) * (p.y - q[i].y) / (q[j].y - q[i].y) + q[i].x) {
            inside = !inside;
        }
    }
    return inside;
}

void appendDefine(std::string& text, const char* name, bool on) {
    if (!on) return;
    text += "#define ";
    text += name;
    text += "\n";
}

}  // namespace

CompositeRenderPass::CompositeRenderPass(RenderPassOwner* layer, BlendMode blendMode, int matteType,
                                         int width, int height, bool useScreenTexture)
    : RenderPass(layer, kPassName, width, height),
      mBlendMode(blendMode),
      mMatteType(matteType),
      mUseScreenTexture(useScreenTexture) {
    // The common combinations (Normal, no matte, no peel, final), so that most layers of a tree
    // share programs built at the tree's commit.
    static const bool kCombinations[8][3] = {
        {false, false, false}, {false, true, false}, {false, false, true}, {false, true, true},
        {true, false, false},  {true, true, false},  {true, false, true},  {true, true, true}};
    for (const auto& c : kCombinations) {
        buildShader(true, kBlendNormal, kMatteNone, c[0], false, c[1], c[2], false, true);
    }
}

CompositeRenderPass::~CompositeRenderPass() {
    if (mVertexBuffer != 0) Driver::GL()->glDeleteBuffers(1, &mVertexBuffer);
    delete mCopyPass;
}

void CompositeRenderPass::setMatteTransform(const Mat4T<float>& m) {
    mMatteTransform = m;
    m.getInverse(mMatteInverseTransform);
    mMatteDegenerate = false;
    for (int col = 0; col < 3; ++col) {
        if (lengthOfColumn(m, col) < kDegenerateColumn) mMatteDegenerate = true;
    }
}

void CompositeRenderPass::setSourceSize(int width, int height) {
    setSourceSize(static_cast<float>(width), static_cast<float>(height));
}

void CompositeRenderPass::setSourceSize(float width, float height) {
    mSourceWidth = width;
    mSourceHeight = height;
}

float CompositeRenderPass::sourceWidth() const {
    if (mSourceWidth != 0.0f || mParent == nullptr) return mSourceWidth;
    return static_cast<float>(mParent->width(false));
}

float CompositeRenderPass::sourceHeight() const {
    if (mSourceHeight != 0.0f || mParent == nullptr) return mSourceHeight;
    return static_cast<float>(mParent->height(false));
}

RectT<float> CompositeRenderPass::compView() const {
    if (mParent != nullptr && mParent->containerWidth(false) > 0 &&
        mParent->containerHeight(false) > 0)
        return mParent->containerView();
    // Standing alone, or in a composition of no size in one direction: the source's rectangle
    // stands in where the container has none.
    const float width =
        mParent != nullptr ? static_cast<float>(mParent->containerWidth(false)) : 0.0f;
    const float height =
        mParent != nullptr ? static_cast<float>(mParent->containerHeight(false)) : 0.0f;
    return RectT<float>(0.0f, 0.0f, width > 0.0f ? width : sourceWidth(),
                        height > 0.0f ? height : sourceHeight());
}

bool CompositeRenderPass::parentIs3D() const { return mParent != nullptr && mParent->is3D(); }

bool CompositeRenderPass::parentIsAdjustment() const {
    return mParent != nullptr && mParent->isAdjustmentLayer();
}

std::string CompositeRenderPass::ShaderKey(BlendMode mode, int matteType, bool blendWithBackground,
                                           bool peel, int mask, bool is3D, bool adjustment,
                                           bool final, bool screenSource) {
    std::string key = kPassName;
    for (int value : {static_cast<int>(mode), matteType, blendWithBackground ? 1 : 0, peel ? 1 : 0,
                      mask, is3D ? 1 : 0, adjustment ? 1 : 0, final ? 1 : 0}) {
        key += '_';
        key += std::to_string(value);
    }
    // Adjustment programs always can sample at the screen position.
    if (screenSource && !adjustment) key += "_s";
    return key;
}

std::shared_ptr<GLShader> CompositeRenderPass::buildShader(bool registerOnly, BlendMode mode,
                                                           int matteType, bool blendWithBackground,
                                                           bool peel, int mask, bool is3D,
                                                           bool adjustment, bool final,
                                                           bool screenSource) {
    // A code that names no mode or matte composites as Normal without a matte.
    if (mode < 0 || mode >= kBlendModeCount) mode = kBlendNormal;
    if (matteType < kMatteNone || matteType > kMatteLumaInverted) matteType = kMatteNone;

    std::string fragment;
    appendDefine(fragment, "USE_MASK", mask != kMaskNone);
    appendDefine(fragment, "USE_PEEL", peel);
    appendDefine(fragment, "BLEND_WITH_BACKGROUND", blendWithBackground);
    appendDefine(fragment, "IS_3D", is3D);
    appendDefine(fragment, "ADJUSTMENT", adjustment);
    appendDefine(fragment, "DRAW_FINAL", final);
    appendDefine(fragment, "SCREEN_SOURCE", adjustment || screenSource);
    fragment += "#define MATTE_TYPE " + std::to_string(matteType) + "\n";
    fragment += neddLowP() ? "#define LAST_DEPTH_PRECISION mediump\n"
                           : "#define LAST_DEPTH_PRECISION highp\n";
    fragment += "#define BLEND_FUNCTION " + BlendModes::GetBlendName(mode) + "\n";
    fragment += BlendModes::GetBlendDefineStr(mode);
    fragment += "\n";
    fragment += Render_GPU_Shaders_TrackMatte_glsl;
    fragment += Render_GPU_Shaders_CompositeFragment_glsl;

    if (registerOnly) {
        std::shared_ptr<GLShaderManager> shaders = mParent ? mParent->shaderManager() : nullptr;
        if (!shaders) return nullptr;
        GLShaderProperty property;
        property.vertexSource = Render_GPU_Shaders_CompositeVertex_glsl;
        property.fragmentSource = std::move(fragment);
        property.priority = kGLShaderPriority0;
        property.attributeBindings = {{"position", 0}, {"inCoords", 1}};
        shaders->addShader(ShaderKey(mode, matteType, blendWithBackground, peel, mask, is3D,
                                     adjustment, final, screenSource),
                           property);
        return nullptr;
    }
    auto shader = std::make_shared<GLShader>(Render_GPU_Shaders_CompositeVertex_glsl,
                                             std::move(fragment), false);
    shader->addAttributeBinding("position", 0);
    shader->addAttributeBinding("inCoords", 1);
    return shader;
}

void CompositeRenderPass::cacheShader(bool blendWithBackground) {
    const bool peel = mOITLastDepthTexture != 0;
    const int mask = mMaskTexture == nullptr ? kMaskNone : kMaskTexture;
    const bool is3D = parentIs3D();
    const bool adjustment = parentIsAdjustment();
    const std::string key = ShaderKey(mBlendMode, mMatteType, blendWithBackground, peel, mask, is3D,
                                      adjustment, mDrawAsFinal, mUseScreenTexture);
    if (key == mShaderKey && mShader) return;
    mShaderKey = key;
    std::shared_ptr<GLShaderManager> shaders = mParent ? mParent->shaderManager() : nullptr;
    mShader = shaders ? shaders->getShader(key) : nullptr;
    if (!mShader && shaders) mShader = shaders->getCompositeShader(key);
    if (!mShader) {
        mShader = buildShader(false, mBlendMode, mMatteType, blendWithBackground, peel, mask, is3D,
                              adjustment, mDrawAsFinal, mUseScreenTexture);
        if (shaders) shaders->addCompositeShader(key, mShader);
    }
}

void CompositeRenderPass::updateBuffer(bool edges) {
    OpenGLSuite* gl = Driver::GL();
    if (mVertexBuffer == 0) gl->glGenBuffers(1, &mVertexBuffer);
    const float w = sourceWidth();
    const float h = sourceHeight();
    mPositions.assign(
        {Vec2T<float>(0, 0), Vec2T<float>(w, 0), Vec2T<float>(w, h), Vec2T<float>(0, h)});
    mTexCoords.assign({Vec3T<float>(0, 1, 0), Vec3T<float>(1, 1, 0), Vec3T<float>(1, 0, 0),
                       Vec3T<float>(0, 0, 0)});
    if (mHasSourceWindow) {
        // The whole picture's coordinates taken to the window's: u from its left column, v from
        // its bottom row (after the vertex stage's flip the same holds for an upside-down
        // picture). The coordinates are affine in the quad, so the corners carry the map.
        const float wholeW = static_cast<float>(mSourceWhole.x);
        const float wholeH = static_cast<float>(mSourceWhole.y);
        const float left = static_cast<float>(mSourceWindow.x);
        const float bottom =
            static_cast<float>(mSourceWhole.y - mSourceWindow.y - mSourceWindow.height);
        for (Vec3T<float>& t : mTexCoords) {
            t.x = (t.x * wholeW - left) / static_cast<float>(mSourceWindow.width);
            t.y = (t.y * wholeH - bottom) / static_cast<float>(mSourceWindow.height);
        }
    }

    const std::vector<Vec2T<float>>* corners = &mPositions;
    if (edges) {
        const Mat4T<float> mvp = mProjection * mCamera * mTransform;
        const Vec2T<float> a = project(mvp, 0.0f, 0.0f);
        const Vec2T<float> b = project(mvp, w, h);
        const RectT<float> view = compView();
        const float dx = (b.x - a.x) * view.width * 0.5f;
        const float dy = (b.y - a.y) * view.height * 0.5f;
        const float ratio = mParent ? mParent->resolutionRatio() : 1.0f;
        const float projected = dx * dx + dy * dy;
        // One output pixel measured in layer pixels.
        const float edgeWidth =
            projected > 0.0f ? std::sqrt((w * w + h * h) / projected) / ratio : 0.0f;
        mEdgeBuilder.setEdgeWidth(edgeWidth);
        mEdgeBuilder.setVertexBuffer(&mPositions);
        mEdgeBuilder.setTextureCoordsBuffer3(&mTexCoords);
        mEdgeBuilder.build();
        // A quad the builder could not rim (size 0, or a degenerate projection) is drawn from its
        // own corners.
        if (mEdgeBuilder.innerVertices().size() == 4) corners = &mEdgeBuilder.innerVertices();
    }
    const std::vector<Vec2T<float>>& p = *corners;
    const std::vector<Vec3T<float>>& t = mTexCoords;
    mVertexData.assign({p[1].x, p[1].y, t[1].x, t[1].y, 0, 1,  //
                        p[2].x, p[2].y, t[2].x, t[2].y, 0, 1,  //
                        p[0].x, p[0].y, t[0].x, t[0].y, 0, 1,  //
                        p[3].x, p[3].y, t[3].x, t[3].y, 0, 1});
}

bool CompositeRenderPass::checkRotation() {
    const Mat4T<float> m = mCamera * mTransform;
    QuaternionT<float> q;
    q.setWithMat4(m);
    Mat4T<float> rotation;
    rotation.setWithQuaternion(q);
    EulerT<float> angles;
    angles.setWithMat4(rotation, EulerT<float>::ORDER_NONE);
    return std::fabs(angles.x) > kRotationEpsilon || std::fabs(angles.y) > kRotationEpsilon ||
           std::fabs(angles.z) > kRotationEpsilon;
}

bool CompositeRenderPass::checkFullScreenDraw() {
    const RectT<float> view = compView();
    const float W = view.width;
    const float H = view.height;
    const Mat4T<float> mvp = mProjection * mCamera * mTransform;
    Vec2T<float> q[4];
    for (int i = 0; i < 4; ++i) {
        const Vec2T<float> c = project(mvp, mPositions[i].x, mPositions[i].y);
        q[i] = Vec2T<float>((c.x + 1.0f) * W * 0.5f, (c.y + 1.0f) * H * 0.5f);
    }
    const float d1 = distanceToLine(q[1], q[0], q[2]);
    const float d3 = distanceToLine(q[3], q[0], q[2]);
    const float area = length(minus(q[2], q[0])) * (d1 + d3) / 2.0f;
    if (W * H - area > (W + H - 0.5f) / 2.0f) return false;
    const Vec2T<float> outputCorners[4] = {Vec2T<float>(0, H), Vec2T<float>(0, 0),
                                           Vec2T<float>(W, H), Vec2T<float>(W, 0)};
    for (const Vec2T<float>& corner : outputCorners) {
        bool covered = false;
        for (int i = 0, j = 3; i < 4 && !covered; j = i++)
            covered = nearSegment(corner, q[j], q[i]);
        if (!covered && !insideQuad(corner, q)) return false;
    }
    return true;
}

void CompositeRenderPass::prepareForFrame(const TimeUnit& time) {
    if (mCopyPass == nullptr) {
        mCopyPass = new FullScreenRenderPass(mParent, false, 0, -1);
        mCopyPass->setJustCopy(true);
    }
    RenderPass::prepareForFrame(time);
}

void CompositeRenderPass::generateMipmaps(const std::shared_ptr<GLTexture>& background) {
    OpenGLSuite* gl = Driver::GL();
    gl->glActiveTexture(GL_TEXTURE0);
    const GLTexture* textures[] = {background.get(), mSourceTexture.get(), mMaskTexture.get(),
                                   mMatteTexture.get()};
    for (const GLTexture* t : textures) {
        if (t == nullptr || t->id == 0) continue;
        const int smaller = std::min(t->width, t->height);
        if (smaller <= 0) continue;
        gl->glBindTexture(GL_TEXTURE_2D, t->id);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        // The natural logarithm of the smaller side, as the engine has always used.
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL,
                            static_cast<GLint>(std::log(static_cast<float>(smaller))));
        gl->glGenerateMipmap(GL_TEXTURE_2D);
    }
    gl->glBindTexture(GL_TEXTURE_2D, 0);
}

Vec2i CompositeRenderPass::sourceTexels() const {
    if (mHasSourceWindow) return mSourceWhole;
    return mSourceTexture ? Vec2i(mSourceTexture->width, mSourceTexture->height) : Vec2i(0, 0);
}

bool CompositeRenderPass::sourceTexelsOnPixels(const GLint* viewport) const {
    // Texel and pixel steps agree within this, and texel edges fall on pixel edges within this
    // many pixels.
    constexpr float kScaleTolerance = 1e-4f;
    constexpr float kEdgeTolerance = 1e-3f;
    const float w = sourceWidth();
    const float h = sourceHeight();
    const Vec2i grid = sourceTexels();
    if (!(w > 0.0f) || !(h > 0.0f) || grid.x <= 0 || grid.y <= 0) return false;
    const Mat4T<float> m = mProjection * mCamera * mTransform;
    // The window position of a source point, as the vertex stage places it (y negated).
    auto window = [&](float x, float y, Vec2T<float>& out) {
        const Vec4T<float> p = m * Vec4T<float>(x, y, 0.0f, 1.0f);
        if (std::fabs(p.w - 1.0f) > kScaleTolerance) return false;
        out.x = (p.x + 1.0f) * 0.5f * static_cast<float>(viewport[2]) + viewport[0];
        out.y = (1.0f - p.y) * 0.5f * static_cast<float>(viewport[3]) + viewport[1];
        return std::isfinite(out.x) && std::isfinite(out.y);
    };
    Vec2T<float> origin, alongX, alongY;
    if (!window(0.0f, 0.0f, origin) || !window(w, 0.0f, alongX) || !window(0.0f, h, alongY))
        return false;
    // Window pixels per texel along the texture's two axes.
    const Vec2i texels = sourceTexels();
    const float texW = static_cast<float>(texels.x);
    const float texH = static_cast<float>(texels.y);
    const float xu = (alongX.x - origin.x) / texW, yu = (alongX.y - origin.y) / texW;
    const float xv = (alongY.x - origin.x) / texH, yv = (alongY.y - origin.y) / texH;
    const auto near = [](float a, float b, float tolerance) {
        return std::fabs(a - b) <= tolerance;
    };
    return near(std::fabs(xu), 1.0f, kScaleTolerance) && near(yu, 0.0f, kScaleTolerance) &&
           near(xv, 0.0f, kScaleTolerance) && near(std::fabs(yv), 1.0f, kScaleTolerance) &&
           near(origin.x, std::round(origin.x), kEdgeTolerance) &&
           near(origin.y, std::round(origin.y), kEdgeTolerance);
}

void CompositeRenderPass::readUnfilteredWhereExact(UnfilteredReads& reads, bool edges,
                                                   bool withBackground) const {
    if (mSourceTexture && !edges && !mUseScreenTexture && !mParent->mipmapEnabled() &&
        sourceTexelsOnPixels(mViewport))
        reads.add(mSourceUnit, mSourceTexture->id);
    // A layer's picture read at the fragment's screen position, of the viewport's size: the
    // centre of the texel under the fragment.
    if (mSourceTexture && mUseScreenTexture && !parentIsAdjustment() && !mParent->mipmapEnabled() &&
        mSourceTexture->width == mViewport[2] && mSourceTexture->height == mViewport[3])
        reads.add(mSourceUnit, mSourceTexture->id);
    // The background is read at the fragment's own place (backgroundMap): on a picture of the
    // viewport's size that is the centre of the texel under the fragment.
    if (withBackground && mPreviousWidth == mViewport[2] && mPreviousHeight == mViewport[3])
        reads.add(mPreviousUnit, mPreviousId);
}

int CompositeRenderPass::bindTextures(bool withBackground, const std::shared_ptr<GLTexture>&) {
    GLShader& shader = *mShader;
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    int unit = 0;
    if (mOITLastDepthTexture != 0) {
        shader.setUniformTexture("lastDepthTexture", GL_TEXTURE_2D, mOITLastDepthTexture, unit++);
    }
    if (mMaskTexture) {
        shader.setUniformTexture("maskTexture", GL_TEXTURE_2D, mMaskTexture->id, unit++);
        shader.setUniform1f("maskFlip", mMaskTexture->upsideDown ? -1.0f : 1.0f);
    }
    // The viewport turns gl_FragCoord into the screen position s in 0..1 (s = f * scale + shift).
    GLint* viewport = mViewport;
    viewport[0] = viewport[1] = 0;
    viewport[2] = viewport[3] = 1;
    Driver::GL()->glGetIntegerv(GL_VIEWPORT, viewport);
    const float scaleX = 1.0f / static_cast<float>(std::max(viewport[2], 1));
    const float scaleY = 1.0f / static_cast<float>(std::max(viewport[3], 1));
    const float shiftX = -static_cast<float>(viewport[0]) * scaleX;
    const float shiftY = -static_cast<float>(viewport[1]) * scaleY;
    shader.setUniform4f("screenMap", scaleX, scaleY, shiftX, shiftY);
    if (withBackground) {
        mPreviousUnit = unit;
        shader.setUniformTexture("previousTexture", GL_TEXTURE_2D, mPreviousId, unit++);
        // The background covers the whole output: b = s, its y flipped (1 - y) for an
        // upside-down picture.
        if (mPreviousUpsideDown)
            shader.setUniform4f("backgroundMap", scaleX, -scaleY, shiftX, 1.0f - shiftY);
        else
            shader.setUniform4f("backgroundMap", scaleX, scaleY, shiftX, shiftY);
    }
    const GLuint sourceId = mSourceTexture ? mSourceTexture->id : settings->mTransparentTexture.id;
    mSourceUnit = unit;
    shader.setUniformTexture("sourceTexture", GL_TEXTURE_2D, sourceId, unit++);
    shader.setUniform1f("flip_source", mSourceTexture && mSourceTexture->upsideDown ? -1.0f : 1.0f);
    return bindMatte(shader, scaleX, scaleY, shiftX, shiftY, unit);
}

int CompositeRenderPass::bindMatteToPaint(GLShader& shader, int unit) {
    GLint viewport[4] = {0, 0, 1, 1};
    Driver::GL()->glGetIntegerv(GL_VIEWPORT, viewport);
    const float scaleX = 1.0f / static_cast<float>(std::max(viewport[2], 1));
    const float scaleY = 1.0f / static_cast<float>(std::max(viewport[3], 1));
    return bindMatte(shader, scaleX, scaleY, -static_cast<float>(viewport[0]) * scaleX,
                     -static_cast<float>(viewport[1]) * scaleY, unit);
}

int CompositeRenderPass::bindMatte(GLShader& shader, float scaleX, float scaleY, float shiftX,
                                   float shiftY, int unit) {
    if (mMatteType == kMatteNone) return unit;

    // The matte position of a screen position s: the inverse matte transform applied to the
    // composition pixel (x + s.x w, y + (1 - s.y) h) of the view (x, y, w, h) the target holds,
    // over the matte's size, y turned up. Affine in s and so in gl_FragCoord: its coefficients
    // come from three fragment positions.
    const RectT<float> view = compView();
    const bool sized = mMatteSize.x > 0.0f && mMatteSize.y > 0.0f;
    auto matteAt = [&](float fx, float fy) {
        const float sx = fx * scaleX + shiftX;
        const float sy = fy * scaleY + shiftY;
        const Vec4T<float> p =
            mMatteInverseTransform *
            Vec4T<float>(view.x + sx * view.width, view.y + (1.0f - sy) * view.height, 0.0f, 1.0f);
        return Vec2T<float>(p.x / mMatteSize.x, 1.0f - p.y / mMatteSize.y);
    };
    // A matte without size has no inside: every fragment maps outside it. The slopes are taken
    // over a long step, so that they keep their precision.
    constexpr float kStep = 1024.0f;
    const Vec2T<float> origin = sized ? matteAt(0.0f, 0.0f) : Vec2T<float>(-1.0f, -1.0f);
    const Vec2T<float> alongX = sized ? matteAt(kStep, 0.0f) : origin;
    const Vec2T<float> alongY = sized ? matteAt(0.0f, kStep) : origin;
    shader.setUniform3f("matteMapX", (alongX.x - origin.x) / kStep, (alongY.x - origin.x) / kStep,
                        origin.x);
    shader.setUniform3f("matteMapY", (alongX.y - origin.y) / kStep, (alongY.y - origin.y) / kStep,
                        origin.y);
    // The part of the matte picture that holds the matte, in its texture coordinates: all of it
    // (and more) without a box.
    float box[4] = {-1.0f, -1.0f, 2.0f, 2.0f};
    if (!mMatteDegenerate && mMatteTexture && mMatteTexture->id != 0) {
        shader.setUniform1f("flip_matte", mMatteTexture->upsideDown ? -1.0f : 1.0f);
        shader.setUniformTexture("matteTexture", GL_TEXTURE_2D, mMatteTexture->id, unit++);
        shader.setUniform1f("matteAlpha", mMatteAlpha);
        if (mHasMatteBox && mMatteTexture->width > 0 && mMatteTexture->height > 0) {
            const float w = static_cast<float>(mMatteTexture->width);
            const float h = static_cast<float>(mMatteTexture->height);
            box[0] = static_cast<float>(mMatteBox.x) / w;
            box[1] = static_cast<float>(mMatteBox.y) / h;
            box[2] = static_cast<float>(mMatteBox.right()) / w;
            box[3] = static_cast<float>(mMatteBox.top()) / h;
        }
        shader.setUniform4f("matteBox", box[0], box[1], box[2], box[3]);
    } else {
        // No usable matte: an alpha or luma matte hides the layer, an inverted one shows it whole.
        std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
        shader.setUniform1f("flip_matte", 1.0f);
        shader.setUniformTexture("matteTexture", GL_TEXTURE_2D, settings->mTransparentTexture.id,
                                 unit++);
        shader.setUniform1f("matteAlpha", 0.0f);
        shader.setUniform4f("matteBox", box[0], box[1], box[2], box[3]);
    }
    return unit;
}

void CompositeRenderPass::drawArrays(const std::vector<float>& data, GLenum mode) {
    OpenGLSuite* gl = Driver::GL();
    // The buffer keeps one size (grown when too small): a vertex buffer of another size than at
    // the last draw makes the driver store its whole fragment state again for the next draw.
    if (data.size() > mVertexUpload.size())
        mVertexUpload.resize(std::max<size_t>(data.size(), 1024));
    std::copy(data.begin(), data.end(), mVertexUpload.begin());
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mVertexUpload.size() * sizeof(float)),
                     mVertexUpload.data(), GL_DYNAMIC_DRAW);
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, kStride, nullptr);
    gl->glEnableVertexAttribArray(1);
    gl->glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, kStride,
                              reinterpret_cast<const void*>(2 * sizeof(float)));
    gl->glDrawArrays(mode, 0, static_cast<GLsizei>(data.size() / kFloatsPerVertex));
    // The two arrays stay enabled (every pass sets the arrays it draws with): disabling them
    // between draws from a buffer makes the driver store its whole fragment state again for the
    // next draw.
}

PixelBox CompositeRenderPass::screenBounds(bool edges, int width, int height) const {
    const PixelBox whole{0, 0, width, height};
    const Mat4T<float> mvp = mProjection * mCamera * mTransform;
    float minX = 0.0f, minY = 0.0f, maxX = 0.0f, maxY = 0.0f;
    bool any = false;
    auto include = [&](const std::vector<float>& data) {
        for (size_t i = 0; i + 1 < data.size(); i += kFloatsPerVertex) {
            const float x = data[i], y = data[i + 1];
            const float pw = mvp.at(3, 0) * x + mvp.at(3, 1) * y + mvp.at(3, 3);
            if (!(pw > 0.0f)) return false;
            const float px = (mvp.at(0, 0) * x + mvp.at(0, 1) * y + mvp.at(0, 3)) / pw;
            // The vertex stage flips y into GL's y-up clip space.
            const float py = -(mvp.at(1, 0) * x + mvp.at(1, 1) * y + mvp.at(1, 3)) / pw;
            if (!std::isfinite(px) || !std::isfinite(py)) return false;
            const float wx = (px + 1.0f) * 0.5f * static_cast<float>(width);
            const float wy = (py + 1.0f) * 0.5f * static_cast<float>(height);
            minX = any ? std::min(minX, wx) : wx;
            maxX = any ? std::max(maxX, wx) : wx;
            minY = any ? std::min(minY, wy) : wy;
            maxY = any ? std::max(maxY, wy) : wy;
            any = true;
        }
        return true;
    };
    if (!include(mVertexData)) return whole;
    if (edges && !include(mEdgeBuilder.result())) return whole;
    if (!any) return PixelBox{};
    const float left = std::max(0.0f, std::floor(minX) - 1.0f);
    const float bottom = std::max(0.0f, std::floor(minY) - 1.0f);
    const float right = std::min(static_cast<float>(width), std::ceil(maxX) + 1.0f);
    const float top = std::min(static_cast<float>(height), std::ceil(maxY) + 1.0f);
    if (right <= left || top <= bottom) return PixelBox{};
    return PixelBox{static_cast<int>(left), static_cast<int>(bottom),
                    static_cast<int>(right - left), static_cast<int>(top - bottom)};
}

void CompositeRenderPass::snapshotBackground(const PixelBox& box, const GLTexture& background) {
    std::shared_ptr<GLGlobalSettings> settings = mParent ? mParent->glGlobalSettings() : nullptr;
    mSnapshot = settings ? settings->copyOfBox(background, box) : nullptr;
    mLastCopiedPixels = 0;
    if (!mSnapshot) return;
    mLastCopiedPixels = box.area();
    mPreviousId = mSnapshot->id;
    mPreviousWidth = background.width;
    mPreviousHeight = background.height;
    mPreviousUpsideDown = false;
}

bool CompositeRenderPass::coversWholeOutput(int width, int height, float margin) const {
    // A hundredth of a pixel: pixel centres lie half a pixel inside the output's edges.
    constexpr float kTolerance = 0.01f;
    const Mat4T<float> mvp = mProjection * mCamera * mTransform;
    Vec2T<float> q[4];
    for (int i = 0; i < 4; ++i) {
        const float x = mPositions[i].x, y = mPositions[i].y;
        const float pw = mvp.at(3, 0) * x + mvp.at(3, 1) * y + mvp.at(3, 3);
        if (!(pw > 0.0f)) return false;
        const Vec2T<float> c = project(mvp, x, y);
        q[i] = Vec2T<float>((c.x + 1.0f) * 0.5f * static_cast<float>(width),
                            (c.y + 1.0f) * 0.5f * static_cast<float>(height));
    }
    const float w = static_cast<float>(width) + margin, h = static_cast<float>(height) + margin;
    const Vec2T<float> corners[4] = {Vec2T<float>(-margin, -margin), Vec2T<float>(w, -margin),
                                     Vec2T<float>(-margin, h), Vec2T<float>(w, h)};
    for (const Vec2T<float>& p : corners) {
        // Inside a convex quad: on the same side of every edge (either winding).
        bool left = true, right = true;
        for (int i = 0, j = 3; i < 4; j = i++) {
            const Vec2T<float> edge = minus(q[i], q[j]);
            const float len = length(edge);
            if (len == 0.0f) return false;
            const float side = cross(edge, minus(p, q[j])) / len;
            if (side < -kTolerance) left = false;
            if (side > kTolerance) right = false;
        }
        if (!left && !right) return false;
    }
    return true;
}

bool CompositeRenderPass::drawSelf(const std::shared_ptr<GLTexture>& background, const TimeUnit&) {
    std::shared_ptr<GLGlobalSettings> settings = mParent ? mParent->glGlobalSettings() : nullptr;
    if (!settings) return true;
    OpenGLSuite* gl = Driver::GL();
    if (mParent->mipmapEnabled()) generateMipmaps(background);
    const bool edges = mDrawEdge && checkRotation();
    // The tree's 10 x 10 transparent texture stands for "nothing drawn yet".
    const bool withBackground = background && background->id != settings->mTransparentTexture.id;
    updateBuffer(edges);
    // The program composites by itself.
    gl->glDisable(GL_BLEND);
    settings->mBlendEnabled = false;
    mLastCopiedPixels = 0;
    mLastDrewInPlace = false;
    mLastBlendedByGL = false;
    mLastKeptOpaque = false;
    const bool backgroundOpaque = mBackgroundOpaque;
    mBackgroundOpaque = false;
    mBackgroundInPlace = false;
    const bool solidFill = mSolidFill;
    mSolidFill = false;
    const bool depthDrawnWithSource = mDepthDrawnWithSource;
    mDepthDrawnWithSource = false;
    GLFrameBufferManager& destinations = *settings->mFrameBufferManager;
    std::shared_ptr<GLRenderDestination> destination = destinations.currentDestination();
    const bool boundedBySource = boundBySourceBox(destination.get());
    const bool bounded =
        boundByMatteBox(withBackground && backgroundOpaque) || mHasContentBox || boundedBySource;
    mHasContentBox = false;
    const bool clearOnlyWhereDrawn = mClearOnlyWhereDrawn;
    mClearOnlyWhereDrawn = false;
    mLastDrewWithinBox = false;
    mLastClearedToSolid = false;
    mPreviousId = withBackground ? background->id : 0;
    mPreviousWidth = withBackground ? background->width : 0;
    mPreviousHeight = withBackground ? background->height : 0;
    mPreviousUpsideDown = withBackground && background->upsideDown;

    const bool is3D = parentIs3D();
    bool scissor = false;
    // The box the scissor keeps the draw to.
    PixelBox scissorBox;
    if (mWriteLogging) logWrite(writableBox(destination.get(), edges, bounded, solidFill));
    if (mOITLastDepthTexture != 0) {
        if (destination) destination->setDepthBufferEnable(true);
        destinations.useCurrentDestination(false);
        gl->glDepthFunc(GL_GEQUAL);
    } else {
        // A source bounded to a box draws as a quad over the box only: beside it the
        // background stays.
        const bool copyBackground =
            mDrawAsFinal && withBackground && (is3D || bounded || !checkFullScreenDraw());
        // The composition asked for the layer to be drawn into the background itself.
        const bool inPlace = withBackground && destination && destination->wantedTexture() &&
                             destination->wantedTexture()->id == background->id &&
                             !background->upsideDown;
        bool clear = true;
        // An opaque colour over nothing, covering every pixel: the draw is a clear.
        if (solidFill && !bounded && !withBackground && !is3D && !edges && !mMaskTexture &&
            mMatteType == kMatteNone && mAlpha >= 1.0f && mDrawAsFinal && !mUseScreenTexture &&
            !parentIsAdjustment() && destination &&
            coversWholeOutput(destination->width(), destination->height())) {
            if (destination) destination->setDepthBufferEnable(false);
            destinations.useCurrentDestination(false);
            gl->glClearColor(mSolidColour.r, mSolidColour.g, mSolidColour.b, mSolidColour.a);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
            mLastClearedToSolid = true;
            mLastCoveredWholeOutput = true;
            mHasSourceWindow = false;
            mMaskTexture.reset();
            mMatteTexture.reset();
            mSourceTexture.reset();
            return true;
        }
        if (!inPlace && copyBackground && mCopyPass) {
            // Pixels beside the quad keep the background.
            mCopyPass->draw(background, TimeUnit());
            mLastCopiedPixels = static_cast<int64_t>(background->width) * background->height;
            clear = false;
        }
        if (destination) {
            if (!is3D || mParent->isCollapse() || depthDrawnWithSource) {
                destination->setDepthBufferEnable(false);
            } else {
                gl->glDepthFunc(GL_LEQUAL);
                destination->setDepthBufferEnable(true);
            }
        }
        // Over an opaque background the program's Normal blend is source over background,
        // which GL blending does in place; a matte only scales the source's alpha.
        const bool blendByGL = inPlace && copyBackground && backgroundOpaque &&
                               mBlendMode == kBlendNormal && !is3D && !parentIsAdjustment() &&
                               !mUseScreenTexture && !boundedBySource;
        if (blendByGL) {
            destinations.useCurrentDestination(false);
            settings->enableBlend();
            gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                    GL_ONE_MINUS_SRC_ALPHA);
            if (bounded) {
                const PixelBox box =
                    mContentBox.intersected(PixelBox::Whole(background->width, background->height));
                gl->glEnable(GL_SCISSOR_TEST);
                gl->glScissor(box.x, box.y, box.width, box.height);
                scissor = true;
                scissorBox = box;
            }
            mLastDrewInPlace = true;
            mLastBlendedByGL = true;
            mLastKeptOpaque = true;
        } else if (inPlace && !copyBackground &&
                   coversWholeOutput(background->width, background->height)) {
            // The quad writes every pixel, reading the background under it: drawn into a fresh
            // picture that reads the background itself, nothing is copied aside or cleared.
            destination->setTexture(
                settings->mTextureManager->generateTexture(background->width, background->height));
            destinations.useCurrentDestination(false);
        } else if (inPlace) {
            destinations.useCurrentDestination(false);
            PixelBox box = copyBackground
                               ? screenBounds(edges, background->width, background->height)
                               : PixelBox::Whole(background->width, background->height);
            if (bounded) box = box.intersected(mContentBox);
            snapshotBackground(box, *background);
            if (!copyBackground) {
                gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
                gl->glClear(GL_COLOR_BUFFER_BIT);
            }
            gl->glEnable(GL_SCISSOR_TEST);
            gl->glScissor(box.x, box.y, box.width, box.height);
            scissor = true;
            scissorBox = box;
            mLastDrewInPlace = true;
            // The blend's alpha, source + background x (1 - source), is 1 over an opaque
            // background wherever the background is kept.
            mLastKeptOpaque = backgroundOpaque && copyBackground && !parentIsAdjustment();
        } else if (clearOnlyWhereDrawn && !withBackground && !is3D && destination) {
            // Nothing below and nothing read beside the quad: the clear keeps to the box the
            // quad draws in, and so does the draw.
            destinations.useCurrentDestination(false);
            const Vec2i size = destination->drawSize();
            const PixelBox whole = PixelBox::Whole(size.x, size.y);
            PixelBox box = screenBounds(edges, whole.width, whole.height);
            if (bounded) box = box.intersected(mContentBox);
            const PixelBox cleared = grownBy(box, kClearMargin).intersected(whole);
            gl->glEnable(GL_SCISSOR_TEST);
            if (!cleared.empty()) {
                gl->glScissor(cleared.x, cleared.y, cleared.width, cleared.height);
                gl->glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
                gl->glClear(GL_COLOR_BUFFER_BIT);
            }
            gl->glScissor(box.x, box.y, box.width, box.height);
            scissor = true;
            scissorBox = box;
            mLastDrewWithinBox = true;
            mLastDrawnBox = grownBy(box, 1).intersected(whole);
        } else {
            destinations.useCurrentDestination(clear);
            if (bounded && destination) {
                const Vec2i size = destination->drawSize();
                const PixelBox box = mContentBox.intersected(PixelBox::Whole(size.x, size.y));
                gl->glEnable(GL_SCISSOR_TEST);
                gl->glScissor(box.x, box.y, box.width, box.height);
                scissor = true;
                scissorBox = box;
            }
        }
    }

    // An anti-aliased rim reaches about a pixel each side of the quad's edges: with a margin of
    // two pixels it stays beyond the output's.
    mLastCoveredWholeOutput =
        mOITLastDepthTexture == 0 && !is3D && destination &&
        coversWholeOutput(destination->width(), destination->height(), edges ? kRimMargin : 0.0f) &&
        (!bounded ||
         mContentBox.contains(PixelBox::Whole(destination->width(), destination->height())));
    // The program reads the background unless GL's own blending lays the source over it.
    const bool readsBackground = withBackground && !mLastBlendedByGL;
    cacheShader(readsBackground);
    GLShader& shader = *mShader;
    shader.useProgram();
    bindTextures(readsBackground, background);
    shader.setUniformMatrix4f("transform", mTransform);
    shader.setUniformMatrix4f("camera", mCamera);
    shader.setUniformMatrix4f("projection", mProjection);
    shader.setUniform1f("alpha", mAlpha);
    shader.setUniform1f("useScreenCoord", mUseScreenTexture ? 1.0f : 0.0f);

    UnfilteredReads unfiltered;
    readUnfilteredWhereExact(unfiltered, edges, readsBackground);
    gl->glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    const auto drawQuad = [&] {
        drawArrays(mVertexData, GL_TRIANGLE_STRIP);
        if (edges && !mEdgeBuilder.result().empty())
            drawArrays(mEdgeBuilder.result(), GL_TRIANGLE_STRIP);
    };
    mLastScissoredPixels = scissorBox.area();
    if (!scissorBox.empty() && mContentParts.size() > 1 && !mLastBlendedByGL) {
        // Only where the parts of the source that hold anything land. The program reads the
        // background from a picture other than the one drawn into, so a pixel of two parts gets
        // the same value twice.
        mLastScissoredPixels = 0;
        for (const PixelBox& part : mContentParts) {
            const PixelBox within = part.intersected(scissorBox);
            if (within.empty()) continue;
            gl->glScissor(within.x, within.y, within.width, within.height);
            drawQuad();
            mLastScissoredPixels += within.area();
        }
    } else {
        drawQuad();
    }
    unfiltered.end();
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (scissor) gl->glDisable(GL_SCISSOR_TEST);
    if (mLastBlendedByGL) settings->disableBlend();

    if (mOITLastDepthTexture != 0) gl->glDepthFunc(GL_LEQUAL);
    if (destination) destination->setDepthBufferEnable(false);
    // The program and the texture units are left as they are: the next layer mostly composites
    // with the same program and often the same picture, and switching the program away or
    // binding a unit anew makes the driver store its whole fragment state again for the next
    // draw (llvmpipe copies about 33 KB per draw).
    mHasSourceWindow = false;
    mMaskTexture.reset();
    mMatteTexture.reset();
    mHasMatteBox = false;
    mSourceTexture.reset();
    mSnapshot.reset();
    return true;
}

bool CompositeRenderPass::boundBySourceBox(const GLRenderDestination* destination) {
    const bool boxed = mHasSourceContentBox;
    mHasSourceContentBox = false;
    mContentParts.clear();
    // Read filtered at a texel's centre or unfiltered, a texel beyond the box gives transparent
    // pixels; mipmaps or a screen-placed source read further. A draw that is not final (layer
    // styles follow) keeps the background's colour in the pixels it leaves transparent.
    if (!boxed || destination == nullptr || !mSourceTexture || !mDrawAsFinal ||
        mOITLastDepthTexture != 0 || mUseScreenTexture || mParent->mipmapEnabled()) {
        return false;
    }
    const Vec2i size = destination->drawSize();
    const int width = size.x, height = size.y;
    const GLint viewport[4] = {0, 0, width, height};
    if (!sourceTexelsOnPixels(viewport)) return false;
    // The box's corners in layer pixels (y down): texel row 0 is the picture's bottom row, or
    // its top row for a picture drawn upside down.
    const Vec2i grid = sourceTexels();
    const float sx = sourceWidth() / static_cast<float>(grid.x);
    const float sy = sourceHeight() / static_cast<float>(grid.y);
    const float h = sourceHeight();
    // A window's texels are the whole picture's, moved by the window's corner (rows from the
    // bottom, or from the top for a picture drawn upside down).
    int shiftX = 0, shiftY = 0;
    if (mHasSourceWindow) {
        shiftX = mSourceWindow.x;
        shiftY = mSourceTexture->upsideDown
                     ? mSourceWindow.y
                     : mSourceWhole.y - mSourceWindow.y - mSourceWindow.height;
    }
    const auto layerY = [&](int row) {
        const float y = static_cast<float>(row + shiftY) * sy;
        return mSourceTexture->upsideDown ? y : h - y;
    };
    const Mat4T<float> mvp = mProjection * mCamera * mTransform;
    const auto land = [&](const PixelBox& texels) {
        const float left = static_cast<float>(texels.x + shiftX) * sx;
        const float right = static_cast<float>(texels.right() + shiftX) * sx;
        const float y0 = layerY(texels.y);
        const float y1 = layerY(texels.top());
        const float corners[8] = {left, y0, right, y0, right, y1, left, y1};
        return ProjectedPixelBox(mvp, corners, 4, 2, true, width, height, 1);
    };
    const PixelBox landed = land(mSourceContentBox);
    mContentBox = mHasContentBox ? mContentBox.intersected(landed) : landed;
    mHasContentBox = true;
    if (mSourceContentParts.size() > 1) {
        for (const PixelBox& part : mSourceContentParts) mContentParts.push_back(land(part));
    }
    return true;
}

PixelBox CompositeRenderPass::writableBox(const GLRenderDestination* destination, bool edges,
                                          bool bounded, bool solidFill) const {
    if (destination == nullptr || solidFill) return Anywhere();
    const Vec2i size = destination->drawSize();
    const PixelBox quad = screenBounds(edges, size.x, size.y);
    // A peeled draw keeps to its quad whatever box it was given.
    return bounded && mOITLastDepthTexture == 0 ? quad.intersected(mContentBox) : quad;
}

bool CompositeRenderPass::boundByMatteBox(bool overOpaque) {
    if (!overOpaque || !mDrawAsFinal || mOITLastDepthTexture != 0 || parentIs3D() ||
        parentIsAdjustment() || mUseScreenTexture) {
        return false;
    }
    PixelBox box;
    if (!matteHidesBeyondBox(box)) return false;
    mContentBox = mHasContentBox ? mContentBox.intersected(box) : box;
    return true;
}

bool CompositeRenderPass::matteHidesBeyondBox(PixelBox& box) const {
    if (!mHasMatteBox || (mMatteType != kMatteAlpha && mMatteType != kMatteLuma) ||
        mMatteDegenerate || !mMatteTexture) {
        return false;
    }
    std::shared_ptr<GLGlobalSettings> settings = mParent ? mParent->glGlobalSettings() : nullptr;
    std::shared_ptr<GLRenderDestination> destination =
        settings && settings->mFrameBufferManager
            ? settings->mFrameBufferManager->currentDestination()
            : nullptr;
    if (!destination) return false;
    const Vec2i target = destination->drawSize();
    // A matte pixel is a target pixel when the matte is placed on the view the target holds,
    // at its size, and its picture has the target's size.
    const RectT<float> view = compView();
    Mat4T<float> onView;
    onView.translate(view.x, view.y, 0.0f);
    if (mMatteTransform != onView || mMatteSize.x != view.width || mMatteSize.y != view.height ||
        mMatteTexture->width != target.x || mMatteTexture->height != target.y) {
        return false;
    }
    box = mMatteBox;
    return true;
}

void CompositeRenderPass::unprepare() {
    RenderPass::unprepare();
    delete mCopyPass;
    mCopyPass = nullptr;
    mSnapshot.reset();
    mEdgeBuilder.clear();
    mPositions.clear();
    mVertexData.clear();
    mShader.reset();
    mShaderKey.clear();
    mMaskTexture.reset();
    mMatteTexture.reset();
    mHasMatteBox = false;
    mClearOnlyWhereDrawn = false;
    mSourceTexture.reset();
}

}  // namespace Tolvane::Core
