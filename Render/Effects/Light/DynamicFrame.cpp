/*
 * Grows a layer to hold its content plus a border-image frame, then draws both as textured
 * triangle strips. willExtendLayerSize works out the grown size, the content's place in it, the
 * projection and whether drawing is possible; prepareForFrame runs it again before a draw, and
 * drawSelf relies on those stored results. The frame's strip is cut into spans by middleSpans and
 * assembled by addQuad, and drawMesh uploads one strip at a time into a single vertex buffer. That
 * buffer is made on demand in drawSelf and deleted by unprepare or the destructor.
 */
#include "Render/Effects/Light/DynamicFrame.h"

#include <algorithm>
#include <cmath>

#include "Render/Effects/Common/EffectLayerPicture.h"
#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Effects/Geometric/LayerGrowth.h"
#include "Render/Foundation/Math/SaturatingCast.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/GLGlobalSettings.h"
#include "Render/GPU/GLShaderManager.h"
#include "Render/GPU/GLShaderProperty.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Light_DynamicFrameVertex_glsl[];
extern const char Render_Effects_Light_DynamicFrameFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<DynamicFrame> DynamicFrameHelper(DynamicFrame::kMatchName);

// Six floats a vertex: x, y, 1, u, v, 1.
constexpr int kVertexFloats = 6;
constexpr int kVertexStride = kVertexFloats * static_cast<int>(sizeof(float));
// A tile count this close above a whole number is that number.
constexpr float kSnap = 0.001f;

// Stored frame scale types (template value - 1).
constexpr int kTiledAcross = 3;
constexpr int kTiledDown = 4;
constexpr int kTiledBoth = 5;

// A stretch of one direction: positions from..to show texture coordinates t0..t1.
struct Span {
    // The coordinates may run downwards: y grows towards the bottom while v = 1 is the image's
    // top, so vertical spans have t0 above t1.
    float from;
    float to;
    float t0;
    float t1;
};

// The middle of one direction between the border lines start and end (layer pixels) showing
// texture coordinates texStart..texEnd of a source middle `source` image pixels long: one
// stretched span, or tiles of the source middle's size with a cropped last one. Answers the
// last line (where the far border begins).
float middleSpans(float start, float end, float source, float texStart, float texEnd, bool tiled,
                  std::vector<Span>& spans) {
    spans.clear();
    if (!tiled) {
        spans.push_back({start, end, texStart, texEnd});
        return end;
    }
    // Counts border lines, one more than the tiles. From 0 to 250 with a source of 100 the count
    // is 3.5, giving lines at 0, 100, 200 and 250.
    float count = source > 0.0f ? (end - start) / source + 1.0f : 2.0f;
    // Rounding noise would otherwise add a sliver: 3.0005 would yield a fourth line and a tile a
    // thousandth wide.
    if (count - std::floor(count) < kSnap) count = std::floor(count);
    // No room for a tile: no middle.
    if (count <= 1.0f) return end;
    std::vector<float> lines;
    for (int l = 0; static_cast<float>(l) < count; ++l) {
        const float fl = static_cast<float>(l);
        // Less than one whole tile before the end, the line is put on the end itself, so a partial
        // tile never runs into the far border.
        lines.push_back(count - fl < 1.0f ? end : start + source * fl);
    }
    for (size_t l = 0; l + 1 < lines.size(); ++l) {
        // Tiles still to be laid from this line on. In the 250 over 100 case the third tile has
        // rest 0.5 and so stops halfway through the source middle, which crops it instead of
        // squeezing it.
        const float rest = count - 1.0f - static_cast<float>(l);
        const float t1 = rest < 1.0f ? texStart + (texEnd - texStart) * rest : texEnd;
        spans.push_back({lines[l], lines[l + 1], texStart, t1});
    }
    // After snapping, this can fall slightly short of end: with end 200.05 and tiles of 100 it is
    // 200. The far border starts here, so no gap opens between them.
    return lines.back();
}

// One quad (x from..to, y from..to with their texture coordinates) joined to the strip.
void addQuad(std::vector<float>& out, const Span& x, const Span& y) {
    // Zigzag order, as a triangle strip needs: the first three corners make one triangle and the
    // last three the other.
    const float corners[4][4] = {{x.from, y.from, x.t0, y.t0},
                                 {x.to, y.from, x.t1, y.t0},
                                 {x.from, y.to, x.t0, y.t1},
                                 {x.to, y.to, x.t1, y.t1}};
    auto push = [&out](const float* c) {
        out.insert(out.end(), {c[0], c[1], 1.0f, c[2], c[3], 1.0f});
    };
    if (!out.empty()) {
        // Two repeated vertices join the quads with triangles of no area.
        const std::vector<float> last(out.end() - kVertexFloats, out.end());
        // Goes through a copy because a vector must not insert a range of its own elements: growth
        // would invalidate the iterators. The two joining vertices also keep the count even, so
        // each quad starts on an even index and keeps the same winding.
        out.insert(out.end(), last.begin(), last.end());
        push(corners[0]);
    }
    for (const float* c : corners) push(c);
}

// Scales the full width and height to 2, the extent of clip space, and sets no translation for x
// or y. The divisions need sizes above zero; the caller has already turned away sides below 1.
Mat4T<float> frameProjection(float width, float height) {
    Mat4T<float> projection;
    projection.elements[0] = 2.0f / width;
    projection.elements[5] = 2.0f / height;
    projection.elements[10] = -2.0f / 101.0f;
    projection.elements[14] = -99.0f / 101.0f;
    return projection;
}

}  // namespace

const ParameterTable<DynamicFrame>& DynamicFrame::Parameters() {
    using Row = ParameterTable<DynamicFrame>::Row;
    static const ParameterTable<DynamicFrame> table({
        Row::Layer(2, "Frame Layer", &DynamicFrame::mFrameLayer),
        Row::Number(6, "Margin Top", &DynamicFrame::mMarginTop, 0.0, -kMaxMargin, kMaxMargin),
        Row::Number(7, "Margin Bottom", &DynamicFrame::mMarginBottom, 0.0, -kMaxMargin, kMaxMargin),
        Row::Number(8, "Margin Left", &DynamicFrame::mMarginLeft, 0.0, -kMaxMargin, kMaxMargin),
        Row::Number(9, "Margin Right", &DynamicFrame::mMarginRight, 0.0, -kMaxMargin, kMaxMargin),
        Row::Number(12, "Content Top", &DynamicFrame::mContentTop, 0.0, -kMaxMargin, kMaxMargin),
        Row::Number(13, "Content Bottom", &DynamicFrame::mContentBottom, 0.0, -kMaxMargin,
                    kMaxMargin),
        Row::Number(14, "Content Left", &DynamicFrame::mContentLeft, 0.0, -kMaxMargin, kMaxMargin),
        Row::Number(15, "Content Right", &DynamicFrame::mContentRight, 0.0, -kMaxMargin,
                    kMaxMargin),
        Row::Integer(17, "Frame Scale Type", &DynamicFrame::mFrameScaleType, 0),
        Row::Integer(18, "Content Order", &DynamicFrame::mContentOrder, 0),
    });
    return table;
}

DynamicFrame::DynamicFrame(RenderLayer* layer) : RenderEffect(layer, kMatchName) {
    Parameters().create(*mStreamGroup, mParameters);
    // A layer id and two menu choices have no values in between: Content Order going from 0 to 2
    // would pass through 1 and briefly put the frame under the content.
    for (Parameter row : {kFrameLayer, kFrameScaleType, kContentOrder}) {
        if (const auto& stream = mParameters.stream(row)) stream->setHoldOnly(true);
    }
    std::shared_ptr<GLShaderManager> shaders = layer ? layer->shaderManager() : nullptr;
    if (shaders) {
        GLShaderProperty property;
        property.vertexSource = Render_Effects_Light_DynamicFrameVertex_glsl;
        property.fragmentSource = Render_Effects_Light_DynamicFrameFragment_glsl;
        property.priority = kGLShaderPriority2;
        // These locations must agree with the attribute indices 0 and 1 that drawMesh fills;
        // drawSelf later fetches the program by the same name and builds it.
        property.attributeBindings = {{"position", 0}, {"input_uv", 1}};
        shaders->addShader(kMatchName, property);
    }
}

// The buffer stays 0 in the copy because each object deletes its own; a shared name would be
// deleted twice. The copy also starts with mDrawable false, so it draws nothing until
// willExtendLayerSize has accepted a size.
DynamicFrame::DynamicFrame(const DynamicFrame& other)
    : RenderEffect(other),
      mFrameLayer(other.mFrameLayer),
      mMarginTop(other.mMarginTop),
      mMarginBottom(other.mMarginBottom),
      mMarginLeft(other.mMarginLeft),
      mMarginRight(other.mMarginRight),
      mContentTop(other.mContentTop),
      mContentBottom(other.mContentBottom),
      mContentLeft(other.mContentLeft),
      mContentRight(other.mContentRight),
      mFrameScaleType(other.mFrameScaleType),
      mContentOrder(other.mContentOrder) {}

DynamicFrame::~DynamicFrame() { deleteBuffer(); }

// Resetting the name to 0 lets unprepare and the destructor both call this, and makes the next
// drawSelf create a new buffer.
void DynamicFrame::deleteBuffer() {
    if (mBuffer != 0) Driver::GL()->glDeleteBuffers(1, &mBuffer);
    mBuffer = 0;
}

// Splits rect into a three by three grid: corners of margin size, edges and a middle, each edge
// and the middle possibly cut into several tiles. Margins come as top, bottom, left, right, and
// scaleType is the template value minus 1. A frame image without area gives an empty mesh, which
// also keeps the divisions below from meeting zero.
void DynamicFrame::CalculateVertexAndTextureCoords(const RectT<float>& rect,
                                                   const Vec2T<float>& frameSize,
                                                   const float margins[4], int scaleType,
                                                   std::vector<float>& vertices) {
    vertices.clear();
    const float top = margins[0];
    const float bottom = margins[1];
    const float left = margins[2];
    const float right = margins[3];
    const float fw = frameSize.x;
    const float fh = frameSize.y;
    if (fw <= 0.0f || fh <= 0.0f) return;
    const float x0 = rect.x;
    const float y0 = rect.y;
    const float x1 = rect.x + rect.width;
    const float y1 = rect.y + rect.height;
    const float xL = x0 + left;
    const float xR = x1 - right;
    const float yT = y0 + top;
    const float yB = y1 - bottom;
    // Margins become fractions of the image: with a width of 100, left 20 and right 30, uL is 0.2
    // and uR 0.7. Vertically v runs upwards, so the top margin is taken off 1 and the bottom one
    // is counted from 0.
    const float uL = left / fw;
    const float uR = 1.0f - right / fw;
    const float vT = 1.0f - top / fh;
    const float vB = bottom / fh;
    const float sourceW = fw - left - right;
    const float sourceH = fh - top - bottom;
    // When the margins use up the image in both directions there is no source middle to repeat, so
    // tiling is turned off and the middle is stretched.
    const bool flat = std::fabs(sourceW) <= 1e-6f && std::fabs(sourceH) <= 1e-6f;
    bool tiledAcross = !flat && (scaleType == kTiledAcross || scaleType >= kTiledBoth);
    bool tiledDown = !flat && (scaleType == kTiledDown || scaleType >= kTiledBoth);
    // More tiles than kMaxTiles are stretched instead.
    if (tiledAcross && sourceW > 0.0f && (xR - xL) / sourceW + 1.0f > kMaxTiles) {
        tiledAcross = false;
    }
    // The sum counts lines as middleSpans does. A middle of 5100 pixels over a source of 20 gives
    // 256 and is still tiled; 5120 gives 257 and is stretched. This bounds the mesh, which grows
    // with columns times rows.
    if (tiledDown && sourceH > 0.0f && (yB - yT) / sourceH + 1.0f > kMaxTiles) tiledDown = false;

    std::vector<Span> columns;
    std::vector<Span> rows;
    // The same columns serve the middle and the top and bottom edges, and the same rows the middle
    // and the side edges, so tile seams line up. If a direction has no spans, its edges vanish
    // with the middle and the corners remain.
    const float lastX = middleSpans(xL, xR, sourceW, uL, uR, tiledAcross, columns);
    const float lastY = middleSpans(yT, yB, sourceH, vT, vB, tiledDown, rows);
    for (const Span& row : rows) {
        for (const Span& column : columns) addQuad(vertices, column, row);
    }
    const Span topBand{y0, yT, 1.0f, vT};
    // Begins at lastY rather than yB, as rightBand does at lastX, to meet the last tile exactly
    // where it ended.
    const Span bottomBand{lastY, y1, vB, 0.0f};
    const Span leftBand{x0, xL, 0.0f, uL};
    const Span rightBand{lastX, x1, uR, 1.0f};
    for (const Span& column : columns) addQuad(vertices, column, bottomBand);
    for (const Span& column : columns) addQuad(vertices, column, topBand);
    addQuad(vertices, rightBand, topBand);
    for (const Span& row : rows) addQuad(vertices, rightBand, row);
    addQuad(vertices, rightBand, bottomBand);
    addQuad(vertices, leftBand, topBand);
    for (const Span& row : rows) addQuad(vertices, leftBand, row);
    addQuad(vertices, leftBand, bottomBand);
}

void DynamicFrame::loadParameters(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
}

bool DynamicFrame::willExtendLayerSize(LayerSizeExtendData& data, const TimeUnit& time) {
    loadParameters(time);
    // Cleared first, so that each early return below leaves drawSelf with nothing to do instead of
    // with the sizes of an earlier frame.
    mDrawable = false;
    if (mFrameLayer.empty() || mParent == nullptr) return false;
    // The size before this effect (asking twice for one frame grows the layer once).
    Vec2T<float> size(static_cast<float>(width(false)), static_cast<float>(height(false)));
    if (!isSubEffect() && data.inputSize.x > 0 && data.inputSize.y > 0) {
        size = Vec2T<float>(static_cast<float>(data.inputSize.x),
                            static_cast<float>(data.inputSize.y));
    }
    // A left margin of 40 with a content inset of 10 puts the content at x = 30; with the same
    // values on the right, a content 200 wide grows to 260. Insets larger than the margins make
    // the position negative.
    const float cx = mMarginLeft - mContentLeft;
    const float cy = mMarginTop - mContentTop;
    const Vec2T<float> grown(size.x + cx + (mMarginRight - mContentRight),
                             size.y + cy + (mMarginBottom - mContentBottom));
    mContentSize = size;
    mContentPosition = Vec2T<float>(cx, cy);
    mGrownSize = grown;
    // Sides are compared after the resolution ratio, the size they have as textures: 5000 at ratio
    // 0.5 counts as 2500. The area is compared without the ratio. Testing for not at least 1,
    // rather than below 1, also turns away NaN, for which every comparison is false.
    const float largest = static_cast<float>(EffectMaxTextureSide());
    const float ratio = mParent->resolutionRatio();
    // Within the limits of every grown layer texture: each side drawable, the area bounded.
    if (!(grown.x >= 1.0f && grown.y >= 1.0f) || grown.x * ratio > largest ||
        grown.y * ratio > largest ||
        static_cast<double>(grown.x) * static_cast<double>(grown.y) > kMaxGrownLayerPixels) {
        // Warns once per object, since this runs again for every frame.
        if (!mSizeLogged) {
            ZELogWarn("%s: a frame of %g x %g cannot be drawn; the layer passes", kMatchName,
                      static_cast<double>(grown.x), static_cast<double>(grown.y));
        }
        mSizeLogged = true;
        return false;
    }
    mDrawable = true;
    mProjection = frameProjection(grown.x, grown.y);
    // The answer is false but mDrawable is already set: such layers are not resized, yet the
    // effect can still draw with the projection made above.
    if (mParent->isCollapse() || mParent->isAdjustmentLayer()) return false;
    // offset adds up over the effects of a layer, while stepOffset holds this effect's share
    // alone.
    data.offset.x += cx;
    data.offset.y += cy;
    data.stepOffset = Vec2T<float>(cx, cy);
    const Vec2i whole(SaturatingCast<int>(grown.x), SaturatingCast<int>(grown.y));
    // The offsets are already stored here, because content can move without a change of size:
    // margins of 10 on the left and -10 on the right keep the width and shift the content by 10.
    if (whole.x == data.inputSize.x && whole.y == data.inputSize.y) return false;
    data.size = whole;
    return true;
}

void DynamicFrame::generateSourceTime(const TimeUnit& time,
                                      std::map<std::string, std::vector<double>>& sourceTimes,
                                      std::set<std::string>& visited) {
    RenderLayer* own = RenderLayer::parentLayerOf(*this);
    if (own == nullptr) return;
    // The keyframes are read at the owning layer's local time, while the frame layer is looked up
    // and asked with the time as it was given.
    loadParameters(own->parentTimeToLocalTime(time));
    auto* layer = dynamic_cast<RenderAVLayer*>(getLayerFromParam(mFrameLayer, time));
    // Skips an id that names no audio-visual layer, and one that names the owning layer, which
    // would send the request back to where it came from.
    if (layer != nullptr && layer->layerID() != own->layerID()) {
        layer->generateSourceTime(time, sourceTimes, visited);
    }
}

void DynamicFrame::prepareForFrame(const TimeUnit& time) {
    if (RenderLayer* layer = RenderLayer::parentLayerOf(*this)) {
        // Run for its stored results; the answer is ignored. Without it drawSelf would use a size,
        // position and projection that belong to other parameter values.
        willExtendLayerSize(layer->layerSizeExtendData(), time);
    } else {
        loadParameters(time);
    }
    RenderPass::prepareForFrame(time);
}

bool DynamicFrame::drawMesh(const std::vector<float>& vertices, const GLTexture& texture) {
    if (vertices.empty()) return true;
    OpenGLSuite* gl = Driver::GL();
    GLShader& shader = *mShader;
    gl->glBindBuffer(GL_ARRAY_BUFFER, mBuffer);
    // Both meshes of a frame go through this one buffer: each call replaces its contents, and a
    // draw already issued still uses the data it was given.
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                     vertices.data(), GL_DYNAMIC_DRAW);
    shader.useProgram();
    // With a buffer bound, attribute pointers are byte offsets into it: positions start at 0 and
    // texture coordinates 12 bytes later, after three floats.
    const char* base = nullptr;
    shader.setAttribute3fv(0, base, kVertexStride);
    shader.setAttribute3fv(1, base + 3 * sizeof(float), kVertexStride);
    shader.setUniformTexture("tex", GL_TEXTURE_2D, texture.id, 0);
    shader.setUniform1f("flip", texture.upsideDown ? -1.0f : 1.0f);
    shader.setUniform2f("viewPort", mGrownSize.x, mGrownSize.y);
    shader.setUniformMatrix4f("uxform", mProjection);
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(vertices.size() / kVertexFloats));
    // Attribute arrays and the buffer binding are global GL state, so they are put back for
    // whatever draws next.
    shader.disableVertexAttributeArray(0);
    shader.disableVertexAttributeArray(1);
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    return true;
}

// Needs the results of willExtendLayerSize for this frame. Each false answer comes before the
// destination is bound, so nothing has been drawn by then.
bool DynamicFrame::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    if (!input || mFrameLayer.empty() || !mDrawable || mParent == nullptr) return false;
    std::shared_ptr<GLGlobalSettings> settings = mParent->glGlobalSettings();
    if (!settings) return false;
    if (!mShader) mShader = settings->mShaderManager->getShader(kMatchName);
    if (!mShader) return false;
    mShader->buildShader();
    if (!mShader->linked()) return false;
    if (mBuffer == 0) Driver::GL()->glGenBuffers(1, &mBuffer);

    std::shared_ptr<GLTexture> frame = EffectLayerPicture(*this, mFrameLayer, time, input);
    const float margins[4] = {mMarginTop, mMarginBottom, mMarginLeft, mMarginRight};
    std::vector<float> content;
    const Span across{mContentPosition.x, mContentPosition.x + mContentSize.x, 0.0f, 1.0f};
    // v falls from 1 to 0 while y grows, which keeps the content upright.
    const Span down{mContentPosition.y, mContentPosition.y + mContentSize.y, 1.0f, 0.0f};
    addQuad(content, across, down);
    if (frame) {
        CalculateVertexAndTextureCoords(
            RectT<float>(0.0f, 0.0f, mGrownSize.x, mGrownSize.y),
            Vec2T<float>(static_cast<float>(frame->width), static_cast<float>(frame->height)),
            margins, mFrameScaleType - 1, mVertices);
    }

    settings->mFrameBufferManager->useCurrentDestination(true);
    settings->enableBlend();
    // Alpha has its own factors so that coverage adds up: a half opaque picture over a half opaque
    // one gives 0.5 + 0.5 * 0.5 = 0.75. Using source alpha there too would give 0.5 and thin the
    // result.
    Driver::GL()->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                      GL_ONE_MINUS_SRC_ALPHA);
    if (mContentOrder == 1) {
        if (frame) drawMesh(mVertices, *frame);
        drawMesh(content, *input);
    } else if (mContentOrder == 2) {
        drawMesh(content, *input);
        if (frame) drawMesh(mVertices, *frame);
    }
    settings->disableBlend();
    return true;
}

void DynamicFrame::unprepare() {
    deleteBuffer();
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
