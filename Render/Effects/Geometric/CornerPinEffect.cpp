/*
 * Maps a layer's picture onto four corner points, with perspective when they form a convex shape.
 * Each frame loads the corners and compares them and the size record with what the quad was built
 * from; a difference makes a new quad and raises mChanged. Drawing sees that flag, rebuilds the
 * vertex buffer and lowers it, so an unchanged pin reuses its buffer. The size step also reports
 * the quad's bounding box to the layer and must run before drawing, which does nothing without a
 * quad. The static texture math serves the Bezier warp's cells too.
 */
#include "Render/Effects/Geometric/CornerPinEffect.h"

#include <algorithm>
#include <cmath>

#include "Render/Foundation/Math/SaturatingCast.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/PolygonEdgeBuilder.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

// The Bezier warp uses this same vertex shader, so both effects must keep one vertex layout: two
// position floats, then four floats from byte 8.
extern const char Render_Effects_Geometric_PinVertex_glsl[];
extern const char Render_Effects_Geometric_CornerPinFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<CornerPinEffect> AdobeCornerPin(CornerPinEffect::kMatchName);
RenderEffectRegistrar<CornerPinEffect> PowerPin("CC Power Pin");
RenderEffectRegistrar<CornerPinEffect> ZECornerPin("ZE_Corner_Pin");

// The power pin's corners, in the order of the four streams.
const char* const kPowerPinKeys[] = {"CC Power Pin-0002", "CC Power Pin-0003", "CC Power Pin-0004",
                                     "CC Power Pin-0005"};

// Six floats per vertex: x, y, s, t, q, alpha; 24 bytes.
constexpr int kFloatsPerVertex = 6;
constexpr int kVertexStride = kFloatsPerVertex * 4;

bool sameOffset(const Vec2T<float>& a, const Vec2T<float>& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

const ParameterTable<CornerPinEffect>& CornerPinEffect::Parameters() {
    using Row = ParameterTable<CornerPinEffect>::Row;
    // Row order must follow the Parameter enum, which counts from 0 and indexes the streams, while
    // the first argument counts keys from 1: kLowerLeft is 2 but its key number is 3.
    static const ParameterTable<CornerPinEffect> table({
        Row::Point2D(1, "Upper Left", &CornerPinEffect::mUpperLeft, Vec2T<float>()),
        Row::Point2D(2, "Upper Right", &CornerPinEffect::mUpperRight, Vec2T<float>()),
        Row::Point2D(3, "Lower Left", &CornerPinEffect::mLowerLeft, Vec2T<float>()),
        Row::Point2D(4, "Lower Right", &CornerPinEffect::mLowerRight, Vec2T<float>()),
    });
    return table;
}

// The arguments start at the bottom left but are stored clockwise from the top left.
// UpdateQuadPack() needs an order around the quad, since it takes opposite entries as the ends of
// a diagonal.
CornerPinEffect::CornerPinData::CornerPinData(const Vec2T<float>& bl, const Vec3T<float>& tbl,
                                              const Vec2T<float>& br, const Vec3T<float>& tbr,
                                              const Vec2T<float>& tr, const Vec3T<float>& ttr,
                                              const Vec2T<float>& tl, const Vec3T<float>& ttl)
    : positions{tl, tr, br, bl}, coords{ttl, ttr, tbr, tbl} {
    UpdateQuadPack(positions[0], positions[1], positions[2], positions[3], coords[0], coords[1],
                   coords[2], coords[3], coords[0], coords[1], coords[2], coords[3]);
}

// Solves p0 + v d1 = p1 + u d2 for the point where the diagonals cross, using cross products. The
// inputs are taken by value, so writing an output cannot disturb an input held in the same
// variable.
void CornerPinEffect::UpdateQuadPack(Vec2T<float> p0, Vec2T<float> p1, Vec2T<float> p2,
                                     Vec2T<float> p3, Vec3T<float> t0, Vec3T<float> t1,
                                     Vec3T<float> t2, Vec3T<float> t3, Vec3T<float>& out0,
                                     Vec3T<float>& out1, Vec3T<float>& out2, Vec3T<float>& out3) {
    const Vec2T<float> d1 = p2 - p0;
    const Vec2T<float> d2 = p3 - p1;
    const float c = d1.x * d2.y - d1.y * d2.x;
    if (c == 0.0f) return;
    const float u = (d1.x * (p0.y - p1.y) - d1.y * (p0.x - p1.x)) / c;
    // Written as a negated test so that NaN is turned away too. Keeping u and v strictly between 0
    // and 1 also keeps the divisions for q away from zero.
    if (!(u > 0.0f && u < 1.0f)) return;
    const float v = (d2.x * (p0.y - p1.y) - d2.y * (p0.x - p1.x)) / c;
    if (!(v > 0.0f && v < 1.0f)) return;
    // Each weight is a diagonal's full length over the part beyond the crossing. For (1, 0), (3,
    // 0), (4, 3), (0, 3), u and v are both 1/3, so the narrow top gets q = 1.5 and the wide bottom
    // q = 3. A square gives 2 everywhere, which leaves s/q and t/q as they were.
    const float q[4] = {1.0f / (1.0f - v), 1.0f / (1.0f - u), 1.0f / v, 1.0f / u};
    const Vec3T<float> in[4] = {t0, t1, t2, t3};
    Vec3T<float>* out[4] = {&out0, &out1, &out2, &out3};
    for (int i = 0; i < 4; ++i) *out[i] = Vec3T<float>(in[i].x * q[i], in[i].y * q[i], q[i]);
}

CornerPinEffect::CornerPinEffect(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPass(kMatchName, Render_Effects_Geometric_CornerPinFragment_glsl, EffectPassNaming::kA,
            Render_Effects_Geometric_PinVertex_glsl) {
    Parameters().create(*mStreamGroup, mParameters);
    addMatchNameForStream();
    mPass.registerProgram(layer);
}

CornerPinEffect::CornerPinEffect(const CornerPinEffect& other)
    : RenderEffect(other), mPass(other.mPass) {
    addMatchNameForStream();
}

CornerPinEffect::~CornerPinEffect() {
    if (mBuffer != 0) Driver::GL()->glDeleteBuffers(1, &mBuffer);
}

// Called by both constructors once the streams exist. Row 0, the upper left corner, gets the key
// ending in 0002, so row and key number are two apart.
void CornerPinEffect::addMatchNameForStream() {
    for (int row = kUpperLeft; row <= kLowerRight; ++row) {
        mStreamGroup->addMatchNameForStream(kPowerPinKeys[row], mParameters.stream(row));
    }
}

void CornerPinEffect::prepareForFrame(const TimeUnit& time) {
    if (RenderLayer* layer = RenderLayer::parentLayerOf(*this)) {
        willExtendLayerSize(layer->layerSizeExtendData(), time);
    }
    RenderEffect::prepareForFrame(time);
}

bool CornerPinEffect::willExtendLayerSize(LayerSizeExtendData& data, const TimeUnit& time) {
    // load() writes straight into the members, so the old corners must be copied before it runs.
    // The loop only raises the flag and never lowers it, as an earlier change may still be waiting
    // for drawSelf().
    const Vec2T<float> corners[4] = {mUpperLeft, mUpperRight, mLowerLeft, mLowerRight};
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    const Vec2T<float> loaded[4] = {mUpperLeft, mUpperRight, mLowerLeft, mLowerRight};
    for (int i = 0; i < 4; ++i) {
        if (!sameOffset(corners[i], loaded[i])) mChanged = true;
    }
    // begin() supplies the offset from before this effect, which computeVertex() needs to find the
    // layer inside the input, so this order is fixed.
    const Vec2T<float> before = mGrowth.begin(data);
    computeVertex(data, before);
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (!mQuad || layer == nullptr || layer->isCollapse() || layer->isAdjustmentLayer()) {
        return mGrowth.none();
    }
    float minX = mQuad->positions[0].x;
    float maxX = minX;
    float minY = mQuad->positions[0].y;
    float maxY = minY;
    for (const Vec2T<float>& p : mQuad->positions) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    if (minX == 0.0f && minY == 0.0f && maxX == static_cast<float>(data.inputSize.x) &&
        maxY == static_cast<float>(data.inputSize.y)) {
        return mGrowth.none();
    }
    const Vec2i size(SaturatingCast<int>(std::fabs(maxX - minX)),
                     SaturatingCast<int>(std::fabs(maxY - minY)));
    return mGrowth.grow(data, size, Vec2T<float>(-minX, -minY), before, layer->resolutionRatio(),
                        matchName());
}

void CornerPinEffect::computeVertex(const LayerSizeExtendData& data,
                                    const Vec2T<float>& offsetBefore) {
    const bool recordChanged = data.inputSize != mBuiltInput || data.baseSize != mBuiltLayer ||
                               !sameOffset(offsetBefore, mBuiltOffset);
    // While there is no quad, each call tries again even if nothing changed.
    if (!mChanged && !recordChanged && mQuad) return;
    mChanged = true;
    mBuiltInput = data.inputSize;
    mBuiltLayer = data.baseSize;
    mBuiltOffset = offsetBefore;
    if (data.inputSize.x <= 0 || data.inputSize.y <= 0) {
        // Nothing to pin from: no quad, no growth, no draw.
        mQuad.reset();
        return;
    }
    const float W = static_cast<float>(data.inputSize.x);
    const float H = static_cast<float>(data.inputSize.y);
    const float w = static_cast<float>(data.baseSize.x);
    const float h = static_cast<float>(data.baseSize.y);
    // The layer's own rectangle inside the input texture; t = 1 at the layer's top edge.
    const float u0 = offsetBefore.x / W;
    const float u1 = (offsetBefore.x + w) / W;
    const float vb = 1.0f - (offsetBefore.y + h) / H;
    const float vt = 1.0f - offsetBefore.y / H;
    mQuad = std::make_unique<CornerPinData>(
        mLowerLeft, Vec3T<float>(u0, vb, 1.0f), mLowerRight, Vec3T<float>(u1, vb, 1.0f),
        mUpperRight, Vec3T<float>(u1, vt, 1.0f), mUpperLeft, Vec3T<float>(u0, vt, 1.0f));
}

// Needs a quad and a layer, both of which drawSelf() checks first. The positions are copied before
// conversion, so the quad itself stays in layer pixels for the next bounding box.
bool CornerPinEffect::buildVertexData() {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    std::shared_ptr<RenderSettings> settings = layer ? layer->renderSettings() : nullptr;
    std::vector<Vec2T<float>> positions = mQuad->positions;
    if (settings) {
        for (Vec2T<float>& p : positions) p = settings->convertByResolutionRatio(p);
    }
    // The fringe is about one output pixel wide after the layer's scale (k, to 1e-4).
    const Mat4T<float> world = layer->getCurrentWorldAETransform(true);
    const float* m = world.elements;
    float k = (std::sqrt(m[0] * m[0] + m[4] * m[4]) + std::sqrt(m[1] * m[1] + m[5] * m[5])) / 2.0f;
    k = std::round(k * 10000.0f) / 10000.0f;
    // A layer scaled to nothing is not seen: any width will do.
    const float edgeWidth = k > 0.0f && std::isfinite(k) ? 1.0f / k : 1.0f;
    PolygonEdgeBuilder builder;
    builder.setEdgeWidth(edgeWidth);
    builder.setTextureCoordsBuffer3(&mQuad->coords);
    builder.setVertexBuffer(&positions);
    builder.build();

    const std::vector<Vec2T<float>>& inner = builder.innerVertices();
    // At an extreme scale the builder gives no fringe: the quad itself is drawn.
    const bool fringe = inner.size() == 4;
    // body may refer into the builder, so the builder has to outlive the loop below. The inner
    // corners carry the outer corners' texture coordinates, which fits the picture to the inner
    // quad.
    const std::vector<Vec2T<float>>& body = fringe ? inner : positions;
    mVertexData.clear();
    mVertexData.reserve(builder.result().size() + 4 * kFloatsPerVertex);
    // The inner quad as a strip: top right, bottom right, top left, bottom left.
    for (int corner : {1, 2, 0, 3}) {
        const Vec3T<float>& t = mQuad->coords[corner];
        mVertexData.insert(mVertexData.end(),
                           {body[corner].x, body[corner].y, t.x, t.y, t.z, 1.0f});
    }
    if (fringe) {
        // Body and fringe share one strip, so a single draw call covers both. The strip also joins
        // the body's last two vertices to the fringe's first, so the corner order above matters
        // here too.
        mVertexData.insert(mVertexData.end(), builder.result().begin(), builder.result().end());
    }
    OpenGLSuite* gl = Driver::GL();
    if (mBuffer == 0) gl->glGenBuffers(1, &mBuffer);
    gl->glBindBuffer(GL_ARRAY_BUFFER, mBuffer);
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mVertexData.size() * sizeof(float)),
                     mVertexData.data(), GL_DYNAMIC_DRAW);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    mChanged = false;
    return true;
}

bool CornerPinEffect::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    RenderLayer* layer = RenderLayer::parentLayerOf(*this);
    if (!input || layer == nullptr || !mQuad || mGrowth.skipped()) return false;
    GLShader* shader = mPass.begin(layer, *input);
    if (shader == nullptr) return false;
    // This comes after begin() has succeeded: when begin() fails, mChanged stays raised and a
    // later draw builds the buffer.
    if (mChanged || mBuffer == 0) buildVertexData();
    std::shared_ptr<RenderSettings> settings = layer->renderSettings();
    const LayerSizeExtendData& data = layer->layerSizeExtendData();
    const Vec2T<float> o = settings ? settings->convertByResolutionRatio(data.offset) : data.offset;
    const Vec2i vp = settings ? settings->convertByResolutionRatio(data.size) : data.size;
    shader->setUniform2f("offset", o.x, -o.y);
    shader->setUniformMatrix4f("projection", mProjection.forViewport(vp));
    shader->setUniform2f("viewPort", static_cast<float>(vp.x), static_cast<float>(vp.y));
    OpenGLSuite* gl = Driver::GL();
    // buildVertexData() leaves no buffer bound, and the attribute offsets below need this one.
    gl->glBindBuffer(GL_ARRAY_BUFFER, mBuffer);
    const char* base = nullptr;
    shader->setAttribute2fv(0, base, kVertexStride);
    shader->setAttribute4fv(1, base + 8, kVertexStride);
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0,
                     static_cast<GLsizei>(mVertexData.size() / kFloatsPerVertex));
    shader->disableVertexAttributeArray(0);
    shader->disableVertexAttributeArray(1);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

void CornerPinEffect::unprepare() {
    // Without its quad the effect does not draw until the next size step makes one, and the raised
    // flag has the vertex data built again for the buffer that replaces the deleted one.
    mQuad.reset();
    mChanged = true;
    mPass.release();
    if (mBuffer != 0) Driver::GL()->glDeleteBuffers(1, &mBuffer);
    mBuffer = 0;
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
