/*
 * Warps a layer's picture through a patch of twelve loaded points and draws it as triangles with a
 * thin fringe along the outline. Each frame the points are loaded first; if one differs from the
 * last load, the CPU grid is rebuilt, and the patch's bounding box goes to the layer's size
 * record. Drawing reads that grid, uploads the cells if they are not yet on the GPU and builds the
 * fringe anew. The size step has to run before drawing, which gives up while the grid has no
 * cells.
 */
#include "Render/Effects/Geometric/BezierWarpEffect.h"

#include <cmath>

#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/Driver.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Geometric_PinVertex_glsl[];
extern const char Render_Effects_Geometric_BezierWarpFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<BezierWarpEffect> AdobeBezierWarp(BezierWarpEffect::kMatchName);
RenderEffectRegistrar<BezierWarpEffect> ZEBezierWarp("ZE_Bezier_Warp");

constexpr int kPointCount = 12;
constexpr int kVertexStride = BezierWarpGrid::kFloatsPerVertex * 4;

// Where each key's point goes: vertex (0..3) or tangent (4 + 0..7).
constexpr int kVertex = 0;
constexpr int kTangent = 4;
// points() walks the keys in order around the patch and uses this table to sort them into two
// arrays. Key 9 is index 8, its slot is 4 + 5 = 9, and 9 - 4 puts it in tangents[5], the left
// tangent of the bottom edge.
constexpr int kSlot[kPointCount] = {kVertex + 0,  kTangent + 0, kTangent + 1, kVertex + 1,
                                    kTangent + 2, kTangent + 3, kVertex + 2,  kTangent + 4,
                                    kTangent + 5, kVertex + 3,  kTangent + 6, kTangent + 7};

bool samePoint(const Vec2T<float>& a, const Vec2T<float>& b) { return a.x == b.x && a.y == b.y; }

// The edge width from the layer's scale, as the corner pin takes it.
float edgeWidthOf(const RenderLayer& layer) {
    const Mat4T<float> world = layer.getCurrentWorldAETransform(true);
    const float* m = world.elements;
    // Averages the lengths of the two scaled axes. A plain 200% scale has m[0] = m[5] = 2 and
    // zeros in m[4] and m[1], so k = 2 and the width is 0.5; at 50% the width is 2.
    float k = (std::sqrt(m[0] * m[0] + m[4] * m[4]) + std::sqrt(m[1] * m[1] + m[5] * m[5])) / 2.0f;
    k = std::round(k * 10000.0f) / 10000.0f;
    // A scale below 0.00005 has been rounded to 0 by now, and NaN fails k > 0, so both take width
    // 1 instead of an infinite or NaN one.
    return k > 0.0f && std::isfinite(k) ? 1.0f / k : 1.0f;
}

}  // namespace

const ParameterTable<BezierWarpEffect>& BezierWarpEffect::Parameters() {
    using Row = ParameterTable<BezierWarpEffect>::Row;
    using E = BezierWarpEffect;
    const Vec2T<float> o;
    // Built once, on the first call, and shared by all instances: the rows hold member pointers,
    // and load() is given the object to write into. Key number 13 has no row, so row position and
    // key number part ways after the twelfth.
    static const ParameterTable<BezierWarpEffect> table({
        Row::Point2D(1, "Top Left Vertex", &E::mPoint0, o),
        Row::Point2D(2, "Top Left Tangent", &E::mPoint1, o),
        Row::Point2D(3, "Top Right Tangent", &E::mPoint2, o),
        Row::Point2D(4, "Right Top Vertex", &E::mPoint3, o),
        Row::Point2D(5, "Right Top Tangent", &E::mPoint4, o),
        Row::Point2D(6, "Right Bottom Tangent", &E::mPoint5, o),
        Row::Point2D(7, "Bottom Right Vertex", &E::mPoint6, o),
        Row::Point2D(8, "Bottom Right Tangent", &E::mPoint7, o),
        Row::Point2D(9, "Bottom Left Tangent", &E::mPoint8, o),
        Row::Point2D(10, "Left Bottom Vertex", &E::mPoint9, o),
        Row::Point2D(11, "Left Bottom Tangent", &E::mPoint10, o),
        Row::Point2D(12, "Left Top Tangent", &E::mPoint11, o),
        // Carried for the templates that set it; the grid does not depend on it.
        Row::Number(14, "Quality", &E::mQuality, 0.0),
    });
    return table;
}

BezierWarpEffect::BezierWarpEffect(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPass(kMatchName, Render_Effects_Geometric_BezierWarpFragment_glsl, EffectPassNaming::kA,
            Render_Effects_Geometric_PinVertex_glsl) {
    Parameters().create(*mStreamGroup, mParameters);
    mPass.registerProgram(layer);
}

// Members left out of the initializer list take their defaults, not the other effect's values. The
// buffer ids start at 0, so the two effects never delete the same GL buffer, and mChanged starts
// true, so the first load builds the grid.
BezierWarpEffect::BezierWarpEffect(const BezierWarpEffect& other)
    : RenderEffect(other), mPass(other.mPass) {}

BezierWarpEffect::~BezierWarpEffect() { deleteBuffers(); }

BezierWarpGrid::Points BezierWarpEffect::points() const {
    const Vec2T<float>* loaded[kPointCount] = {&mPoint0, &mPoint1, &mPoint2,  &mPoint3,
                                               &mPoint4, &mPoint5, &mPoint6,  &mPoint7,
                                               &mPoint8, &mPoint9, &mPoint10, &mPoint11};
    BezierWarpGrid::Points out;
    for (int i = 0; i < kPointCount; ++i) {
        if (kSlot[i] < kTangent) {
            out.vertices[kSlot[i]] = *loaded[i];
        } else {
            out.tangents[kSlot[i] - kTangent] = *loaded[i];
        }
    }
    return out;
}

void BezierWarpEffect::prepareForFrame(const TimeUnit& time) {
    if (RenderLayer* layer = RenderLayer::parentLayerOf(*this)) {
        willExtendLayerSize(layer->layerSizeExtendData(), time);
    }
    RenderEffect::prepareForFrame(time);
}

bool BezierWarpEffect::willExtendLayerSize(LayerSizeExtendData& data, const TimeUnit& time) {
    const BezierWarpGrid::Points before = points();
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    const BezierWarpGrid::Points after = points();
    for (int i = 0; i < 4; ++i) {
        if (!samePoint(before.vertices[i], after.vertices[i])) mChanged = true;
    }
    for (int i = 0; i < 8; ++i) {
        if (!samePoint(before.tangents[i], after.tangents[i])) mChanged = true;
    }
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    // The flag is cleared here because the CPU grid is current again; mCellsUploaded hands the
    // upload on to drawSelf(), so the rebuild itself needs no GL call.
    if (mChanged) {
        mGrid.build(after, layer != nullptr ? layer->resolutionRatio() : 1.0f);
        mChanged = false;
        mCellsUploaded = false;
    }
    const Vec2T<float> offsetBefore = mGrowth.begin(data);
    if (layer == nullptr || layer->isCollapse() || layer->isAdjustmentLayer()) {
        return mGrowth.none();
    }
    // The match is exact: a patch from (0, 0) measuring 1920 x 1080 over an input of that size
    // needs no growth, while one that starts at x = 0.5 goes on to grow().
    if (mGrid.minX() == 0.0f && mGrid.minY() == 0.0f &&
        mGrid.width() == static_cast<float>(data.inputSize.x) &&
        mGrid.height() == static_cast<float>(data.inputSize.y)) {
        return mGrowth.none();
    }
    const Vec2i size(static_cast<int>(mGrid.width()), static_cast<int>(mGrid.height()));
    // The shift is the negated minimum, so the box's top left corner lands on 0: a patch reaching
    // to x = -30 gives 30.
    return mGrowth.grow(data, size, Vec2T<float>(-mGrid.minX(), -mGrid.minY()), offsetBefore,
                        layer->resolutionRatio(), matchName());
}

bool BezierWarpEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (!input || layer == nullptr || mGrowth.skipped() || mGrid.cells().empty()) return false;
    GLShader* shader = mPass.begin(layer, *input);
    if (shader == nullptr) return false;
    OpenGLSuite* gl = Driver::GL();
    if (mCellBuffer == 0) gl->glGenBuffers(1, &mCellBuffer);
    if (mEdgeBuffer == 0) gl->glGenBuffers(1, &mEdgeBuffer);
    if (!mCellsUploaded) {
        gl->glBindBuffer(GL_ARRAY_BUFFER, mCellBuffer);
        gl->glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(mGrid.cells().size() * sizeof(float)),
                         mGrid.cells().data(), GL_STATIC_DRAW);
        mCellsUploaded = true;
    }
    // The fringe follows the layer's scale, so it is built every frame.
    mEdges.setEdgeWidth(edgeWidthOf(*layer));
    mEdges.setTextureCoordsBuffer3(&mGrid.outlineCoords());
    mEdges.setVertexBuffer(&mGrid.outline());
    mEdges.build();

    std::shared_ptr<RenderSettings> settings = layer->renderSettings();
    const LayerSizeExtendData& data = layer->layerSizeExtendData();
    const Vec2T<float> o = settings ? settings->convertByResolutionRatio(data.offset) : data.offset;
    const Vec2i vp = settings ? settings->convertByResolutionRatio(data.size) : data.size;
    shader->setUniform2f("offset", o.x, -o.y);
    shader->setUniformMatrix4f("projection", mProjection.forViewport(vp));
    shader->setUniform2f("viewPort", static_cast<float>(vp.x), static_cast<float>(vp.y));

    const char* base = nullptr;
    // base is null because the attribute pointers are byte offsets into the buffer bound at that
    // moment, so the bind must come first. The position takes bytes 0 to 7 and the other four
    // floats start at byte 8.
    gl->glBindBuffer(GL_ARRAY_BUFFER, mCellBuffer);
    shader->setAttribute2fv(0, base, kVertexStride);
    shader->setAttribute4fv(1, base + 8, kVertexStride);
    gl->glDrawArrays(GL_TRIANGLES, 0,
                     static_cast<GLsizei>(mGrid.cells().size() / BezierWarpGrid::kFloatsPerVertex));
    const std::vector<float>& fringe = mEdges.result();
    if (!fringe.empty()) {
        gl->glBindBuffer(GL_ARRAY_BUFFER, mEdgeBuffer);
        gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(fringe.size() * sizeof(float)),
                         fringe.data(), GL_DYNAMIC_DRAW);
        // The attributes still point into the cell buffer here and have to be set again after the
        // bind.
        shader->setAttribute2fv(0, base, kVertexStride);
        shader->setAttribute4fv(1, base + 8, kVertexStride);
        gl->glDrawArrays(GL_TRIANGLE_STRIP, 0,
                         static_cast<GLsizei>(fringe.size() / BezierWarpGrid::kFloatsPerVertex));
    }
    shader->disableVertexAttributeArray(0);
    shader->disableVertexAttributeArray(1);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

// Clearing mCellsUploaded along with the ids matters: the grid outlives unprepare(), and the next
// draw must fill a new buffer from it even if no point changed.
void BezierWarpEffect::deleteBuffers() {
    OpenGLSuite* gl = Driver::GL();
    if (mCellBuffer != 0) gl->glDeleteBuffers(1, &mCellBuffer);
    if (mEdgeBuffer != 0) gl->glDeleteBuffers(1, &mEdgeBuffer);
    mCellBuffer = 0;
    mEdgeBuffer = 0;
    mCellsUploaded = false;
}

void BezierWarpEffect::unprepare() {
    mPass.release();
    deleteBuffers();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
