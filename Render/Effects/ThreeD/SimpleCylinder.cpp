/*
 * Draws an open tube, cone or part of one, textured with the picture of a chosen layer.
 * prepareForFrame turns the parameters into a Shape, and drawSelf adds the height, which comes
 * from the size of the texture layer. Both go through setShape, which marks the grid dirty only on
 * a real change. buildGeometry then regenerates a dirty grid, sorts its triangles for the current
 * matrix and uploads them for a single draw call.
 */
#include "Render/Effects/ThreeD/SimpleCylinder.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Common/EffectLayerPicture.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLShaderManager.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

namespace Tolvane::Core {

namespace {

// Constructed during static initialisation, which ties the class to its match name.
RenderEffectRegistrar<SimpleCylinder> SimpleCylinderHelper(SimpleCylinder::kMatchName);

constexpr float kTurn = 6.2831855f;

}  // namespace

// Height has no row because drawSelf takes it from the texture layer. The progress rows are plain
// numbers from 0 to 100 and are divided by 100 in prepareForFrame, while Percent rows arrive as
// fractions. Both radii start at 0, which puts the whole grid on the axis until one is set.
const ParameterTable<SimpleCylinder>& SimpleCylinder::Parameters() {
    using Row = ParameterTable<SimpleCylinder>::Row;
    static const ParameterTable<SimpleCylinder> table({
        Row::Layer(1, "Texture", &SimpleCylinder::mTextureLayer),
        Row::Number(2, "Top Radius", &SimpleCylinder::mTopRadius, 0.0),
        Row::Number(3, "Bottom Radius", &SimpleCylinder::mBottomRadius, 0.0),
        Row::Number(4, "Radial Segments", &SimpleCylinder::mRadialSegments, 10.0),
        Row::Number(5, "Height Segments", &SimpleCylinder::mHeightSegments, 3.0),
        Row::Number(6, "Progress Start", &SimpleCylinder::mProgressStart, 0.0),
        Row::Number(7, "Progress End", &SimpleCylinder::mProgressEnd, 100.0),
        Row::Percent(9, "UV Offset X", &SimpleCylinder::mUvOffsetX, 0.0),
        Row::Percent(10, "UV Offset Y", &SimpleCylinder::mUvOffsetY, 0.0),
        Row::Percent(11, "UV Scale X", &SimpleCylinder::mUvScaleX, 100.0),
        Row::Percent(12, "UV Scale Y", &SimpleCylinder::mUvScaleY, 100.0),
        Row::Number(15, "Position X", &SimpleCylinder::mPositionX, 0.0),
        Row::Number(16, "Position Y", &SimpleCylinder::mPositionY, 0.0),
        Row::Number(17, "Position Z", &SimpleCylinder::mPositionZ, 0.0),
        Row::Number(20, "Rotation X", &SimpleCylinder::mRotationX, 0.0),
        Row::Number(21, "Rotation Y", &SimpleCylinder::mRotationY, 0.0),
        Row::Number(22, "Rotation Z", &SimpleCylinder::mRotationZ, 0.0),
        Row::Percent(25, "Scale X", &SimpleCylinder::mScaleX, 100.0),
        Row::Percent(26, "Scale Y", &SimpleCylinder::mScaleY, 100.0),
        Row::Percent(27, "Scale Z", &SimpleCylinder::mScaleZ, 100.0),
    });
    return table;
}

SimpleCylinder::SimpleCylinder(RenderLayer* layer)
    : RenderEffect(layer, kMatchName), mCamera(layer) {
    Parameters().create(*mStreamGroup, mParameters);
    SimpleMeshCamera::RegisterProgram(layer, kMatchName);
}

// Just the base and the camera are copied. Buffer names, mesh and shape are not taken over, so the
// two objects do not delete each other's buffers.
SimpleCylinder::SimpleCylinder(const SimpleCylinder& other)
    : RenderEffect(other), mCamera(other.mCamera) {}

SimpleCylinder::~SimpleCylinder() { releaseGL(); }

// Rounds to the nearest count: 0.5 gives 1, 2.5 gives 3, and anything lower, negative or not
// finite gives 0, which means no mesh. The upper limit is tested before the conversion, so a huge
// value cannot overflow the integer.
int32_t SimpleCylinder::SegmentCount(float value) {
    if (!std::isfinite(value) || value < 0.5f) return 0;
    if (value >= static_cast<float>(kMaxSegments)) return kMaxSegments;
    return static_cast<int32_t>(std::lround(value));
}

// The one place that replaces mShape, so the dirty flag cannot be missed. The comparison is exact,
// and a NaN in any float field counts as a change on each call.
void SimpleCylinder::setShape(const Shape& shape) {
    const bool same = shape.topRadius == mShape.topRadius &&
                      shape.bottomRadius == mShape.bottomRadius && shape.height == mShape.height &&
                      shape.radialSegments == mShape.radialSegments &&
                      shape.heightSegments == mShape.heightSegments &&
                      shape.start == mShape.start && shape.sweep == mShape.sweep;
    if (same) return;
    mShape = shape;
    mGridDirty = true;
}

void SimpleCylinder::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    // Starts from the present shape so that the height set by the last draw is kept; a fresh Shape
    // would lose it.
    Shape shape = mShape;
    shape.topRadius = mTopRadius;
    shape.bottomRadius = mBottomRadius;
    const int32_t radial = SegmentCount(mRadialSegments);
    const int32_t height = SegmentCount(mHeightSegments);
    if ((radial == kMaxSegments && mRadialSegments > kMaxSegments) ||
        (height == kMaxSegments && mHeightSegments > kMaxSegments)) {
        // Compares with the counts of the previous frame, so the message appears when the capped
        // counts change and not on each frame.
        if (shape.radialSegments != radial || shape.heightSegments != height) {
            ZELogInfo("%s: segments capped at %d", kMatchName, kMaxSegments);
        }
    }
    shape.radialSegments = radial;
    shape.heightSegments = height;
    shape.start = mProgressStart / 100.0f * kTurn;
    // The sweep is relative to the start. Progress 25 to 75 gives a start of about 1.571 and a
    // sweep of about 3.142, half a turn; an end below the start gives a negative sweep and runs
    // the other way round.
    shape.sweep = mProgressEnd / 100.0f * kTurn - shape.start;
    setShape(shape);
    RenderEffect::prepareForFrame(time);
}

// Builds the side wall alone, without end caps, as a grid of rows from top to bottom. With fewer
// than one segment in either direction both lists stay empty, and drawSelf then skips the draw
// call.
void SimpleCylinder::generateTorso(const Shape& shape, std::vector<PointData>& vertices,
                                   std::vector<uint32_t>& indices) {
    vertices.clear();
    indices.clear();
    if (shape.radialSegments < 1 || shape.heightSegments < 1) return;
    // The cap is applied again because a Shape passed in directly may not have gone through
    // SegmentCount.
    const size_t r = static_cast<size_t>(std::min(shape.radialSegments, kMaxSegments));
    const size_t hs = static_cast<size_t>(std::min(shape.heightSegments, kMaxSegments));
    // One column more than there are segments: on a full turn the first and last columns share
    // their positions but need u = 0 and u = 1, or the texture would run backwards across the last
    // segment. Ten by three segments give 11 * 4 = 44 vertices and 180 indices.
    const size_t columns = r + 1;
    vertices.reserve(columns * (hs + 1));
    indices.reserve(r * hs * 6);
    const float h = shape.height;
    for (size_t iy = 0; iy <= hs; ++iy) {
        const float v = static_cast<float>(iy) / static_cast<float>(hs);
        // The radius goes evenly from top to bottom, so unequal radii give a cone.
        const float radius = shape.topRadius + v * (shape.bottomRadius - shape.topRadius);
        for (size_t ix = 0; ix <= r; ++ix) {
            const float u = static_cast<float>(ix) / static_cast<float>(r);
            const float theta = u * shape.sweep + shape.start;
            // An angle of 0 lies on the +z side and a quarter turn on the +x side. The middle of
            // the height is at y = 0, and the texture's v is turned round so that the top row has
            // v = 1.
            vertices.push_back({radius * std::sin(theta), h * 0.5f - v * h,
                                radius * std::cos(theta), u, 1.0f - v});
        }
    }
    for (size_t ix = 0; ix < r; ++ix) {
        for (size_t iy = 0; iy < hs; ++iy) {
            // The corners of one cell: a and b on the upper row, c and d below them. With 11
            // columns, ix = 0 and iy = 1 give a = 11, b = 12, c = 22, d = 23. The two triangles
            // share the diagonal from b to c.
            const auto a = static_cast<uint32_t>(iy * columns + ix);
            const auto b = a + 1;
            const auto c = static_cast<uint32_t>((iy + 1) * columns + ix);
            const auto d = c + 1;
            for (uint32_t i : {a, c, b, c, d, b}) indices.push_back(i);
        }
    }
}

// Reorders the index list in place and keeps the vertices, so the same grid can be sorted again
// for another matrix. The whole mesh goes out in one call, so this order decides which triangle is
// blended over which.
void SimpleCylinder::sortTriangles(const Mat4T<float>& mvp, const std::vector<PointData>& vertices,
                                   std::vector<uint32_t>& indices) {
    const size_t triangles = indices.size() / 3;
    std::vector<Face> faces(triangles);
    for (size_t t = 0; t < triangles; ++t) {
        Face& f = faces[t];
        Vec4T<float> centroid(0, 0, 0, 1);
        for (int k = 0; k < 3; ++k) {
            f.index[k] = indices[3 * t + static_cast<size_t>(k)];
            const PointData& p = vertices[f.index[k]];
            centroid.x += p.x / 3.0f;
            centroid.y += p.y / 3.0f;
            centroid.z += p.z / 3.0f;
        }
        const Vec4T<float> q = mvp.mult(centroid);
        // Dividing by w gives the depth after perspective. A w of 0 would make the division
        // meaningless, so plain z is used there.
        f.depth = q.w != 0.0f ? q.z / q.w : q.z;
    }
    std::sort(faces.begin(), faces.end(), FaceSort);
    for (size_t t = 0; t < triangles; ++t) {
        for (int k = 0; k < 3; ++k) indices[3 * t + static_cast<size_t>(k)] = faces[t].index[k];
    }
}

// Expects mMvp and the buffer names from drawSelf and leaves both buffers bound for the draw call.
// Generation depends on the dirty flag, but sorting is done each time because the matrix may have
// changed while the shape has not.
void SimpleCylinder::buildGeometry() {
    if (mGridDirty) {
        generateTorso(mShape, mVertices, mIndices);
        mGridDirty = false;
    }
    sortTriangles(mMvp, mVertices, mIndices);
    OpenGLSuite* gl = Driver::GL();
    gl->glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mVertices.size() * sizeof(PointData)),
                     mVertices.data(), GL_STATIC_DRAW);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndexBuffer);
    gl->glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(mIndices.size() * sizeof(uint32_t)), mIndices.data(),
                     GL_STATIC_DRAW);
}

// Returns true in all cases, also when there is nothing to draw. The picture comes first because
// its layer sets the height, which must be known before the grid is built.
bool SimpleCylinder::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (layer == nullptr) return true;
    std::shared_ptr<GLGlobalSettings> settings = layer->glGlobalSettings();
    std::shared_ptr<GLFrameBufferManager> destinations = layer->frameBufferManager();
    std::shared_ptr<GLShaderManager> shaders = layer->shaderManager();
    if (!settings || !destinations || !shaders) return true;
    OpenGLSuite* gl = Driver::GL();
    if (mVertexBuffer == 0) {
        gl->glGenBuffers(1, &mVertexBuffer);
        gl->glGenBuffers(1, &mIndexBuffer);
    }
    const TimeUnit parentTime = layer->localTimeToParentTime(time);
    int w = 0;
    int h = 0;
    SimpleMeshWorkingSize(*this, *layer, w, h);

    // Used when the effect is a sub-effect or the parameter finds no layer; the mesh then keeps
    // its last height.
    std::shared_ptr<GLTexture> texture = SimpleMeshTransparent(*layer);
    RenderLayer* found = isSubEffect() ? nullptr : getLayerFromParam(mTextureLayer, parentTime);
    RenderComp* comp = layer->parentComp();
    if (found != nullptr) {
        Vec2i size = found->layerSizeExtendData().baseSize;
        // An adjustment layer that textures itself is measured by its composition instead of by
        // its own size.
        if (found->layerID() == layer->layerID() && layer->isAdjustmentLayer() && comp != nullptr) {
            size = Vec2i(comp->width(false), comp->height(false));
        }
        texture = EffectLayerPicture(*this, mTextureLayer, time, input);
        // Only the height enters the shape, but the whole size is remembered. A layer of 1920 by
        // 1080 makes the mesh 1080 high; a change of width alone leaves the shape equal, and
        // setShape ignores it.
        if (!(size == mSourceSize)) {
            mSourceSize = size;
            Shape shape = mShape;
            shape.height = static_cast<float>(size.y);
            setShape(shape);
        }
    }

    mModel = SimpleMeshCamera::modelMatrix(Vec3T<float>(mPositionX, mPositionY, mPositionZ),
                                           Vec3T<float>(mRotationX, mRotationY, mRotationZ),
                                           Vec3T<float>(mScaleX, mScaleY, mScaleZ));
    // Version 1 of the effect takes the film size from the composition, other versions from the
    // working size. The tolerance is there because the version is a float.
    const bool compFilm = std::fabs(defineVersion() - 1.0f) <= 1e-6f && comp != nullptr;
    const int filmW = compFilm ? comp->width(false) : w;
    const int filmH = compFilm ? comp->height(false) : h;
    mMvp = mCamera.viewProjection(*layer, parentTime, w, filmW, filmH) * mModel;

    // Stands before the test for a picture, so the destination is bound even when no mesh is
    // drawn.
    destinations->useCurrentDestination(true);
    if (!texture || texture->id == 0) return true;
    buildGeometry();
    settings->enableBlend();
    // With separate factors alpha is not multiplied by itself: a source alpha of 0.5 over an empty
    // target stays 0.5 and does not become 0.25.
    gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (!mProgram) mProgram = shaders->getShader(kMatchName);
    // A program the manager does not have is registered again and asked for once more; if that
    // fails too, the mesh is left out.
    if (!mProgram) {
        SimpleMeshCamera::RegisterProgram(layer, kMatchName);
        mProgram = shaders->getShader(kMatchName);
    }
    if (mProgram) mProgram->buildShader();
    if (mProgram && mProgram->linked() && !mIndices.empty()) {
        mProgram->useProgram();
        const char* base = nullptr;
        gl->glEnableVertexAttribArray(0);
        gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(PointData), base);
        gl->glEnableVertexAttribArray(1);
        // The texture coordinates follow three 4-byte floats, which makes the offset 12.
        gl->glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(PointData), base + 12);
        mProgram->setUniformTexture("videoTexture", GL_TEXTURE_2D, texture->id, 0);
        mProgram->setUniform1f("flip", texture->upsideDown ? 1.0f : 0.0f);
        mProgram->setUniform2f("uvScale", mUvScaleX, mUvScaleY);
        mProgram->setUniform2f("uvOffset", mUvOffsetX, mUvOffsetY);
        mProgram->setUniformMatrix4f("mvp", mMvp);
        // One texture serves the whole mesh, so one call is enough. The null pointer is a byte
        // offset of 0 into the bound index buffer.
        gl->glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(mIndices.size()), GL_UNSIGNED_INT,
                           nullptr);
        gl->glDisableVertexAttribArray(0);
        gl->glDisableVertexAttribArray(1);
    }
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    settings->disableBlend();
    return true;
}

// Zeroed names make a second call harmless and tell drawSelf to create the buffers again. The grid
// vectors stay, so a later draw can upload them without regenerating.
void SimpleCylinder::releaseGL() {
    mProgram.reset();
    if (mVertexBuffer == 0 && mIndexBuffer == 0) return;
    OpenGLSuite* gl = Driver::GL();
    if (mVertexBuffer != 0) gl->glDeleteBuffers(1, &mVertexBuffer);
    if (mIndexBuffer != 0) gl->glDeleteBuffers(1, &mIndexBuffer);
    mVertexBuffer = 0;
    mIndexBuffer = 0;
}

void SimpleCylinder::unprepare() {
    releaseGL();
    RenderEffect::unprepare();
}

// Passes the request on to the texture layer unless that is the effect's own. The parent's time is
// converted to read the keyframes here but is handed on as it came.
void SimpleCylinder::generateSourceTime(const TimeUnit& time,
                                        std::map<std::string, std::vector<double>>& sourceTimes,
                                        std::set<std::string>& visited) {
    RenderLayer* own = RenderLayer::parentLayerOf(*this);
    if (own == nullptr) return;
    Parameters().load(mParameters, ZeSeconds2Milli(own->parentTimeToLocalTime(time).seconds()),
                      *this);
    // The cast gives null both for a missing layer and for one of another type, so a single test
    // covers the two.
    auto* layer = dynamic_cast<RenderAVLayer*>(getLayerFromParam(mTextureLayer, time));
    if (layer != nullptr && layer->layerID() != own->layerID()) {
        layer->generateSourceTime(time, sourceTimes, visited);
    }
}

}  // namespace Tolvane::Core
