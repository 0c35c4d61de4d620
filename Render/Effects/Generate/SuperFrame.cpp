/*
 * Draws the picture of a content layer together with that of a frame layer, one over the other, as
 * textured triangle strips. prepareForFrame loads the layer ids, modes, margins and insets.
 * drawSelf looks the layers up in the composition, gets their pictures from layerPicture, has
 * SuperFrameGeometry lay out the vertices in layer pixels and hands each list to drawPicture. Both
 * pictures share one pass and one vertex buffer, so the order of the two draws decides which lies
 * on top.
 */
#include "Render/Effects/Generate/SuperFrame.h"

#include "Render/Effects/Common/EffectLayerSourceTime.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/GPU/AEBlendPass.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/RenderEffectRegistrar.h"

extern const char Render_Effects_Generate_SuperFrameVertex_glsl[];
extern const char Render_Effects_Generate_SuperFrameFragment_glsl[];

namespace Tolvane::Core {

namespace {

RenderEffectRegistrar<SuperFrame> SuperFrameHelper(SuperFrame::kMatchName);

// The vertex layout: (x, y, 1) at byte 0 and (u, v, 1) at byte 12 of a 24-byte vertex.
constexpr int kStride = SuperFrameGeometry::kFloatsPerVertex * static_cast<int>(sizeof(float));
constexpr int kPositionLocation = 0;
constexpr int kCoordsLocation = 1;
// Frame Scale Type from which the frame's edges and middle repeat.
constexpr int kRepeatFrom = 2;

}  // namespace

const ParameterTable<SuperFrame>& SuperFrame::Parameters() {
    using Row = ParameterTable<SuperFrame>::Row;
    using E = SuperFrame;
    // The streams are looked up by Parameter value as a row index, so the rows must keep the order
    // of those enumerators. Four rows are called "Top"; only their numbers tell them apart.
    static const ParameterTable<SuperFrame> table({
        Row::Integer(1, "Frame Scale Type", &E::mFrameScaleType, 1),
        Row::Layer(2, "Frame Layer", &E::mFrameLayerId),
        Row::Layer(3, "Content Layer", &E::mContentLayerId),
        Row::Integer(10, "Top", &E::mContentScale, 1),
        Row::Integer(17, "Top", &E::mContentOrder, 1),
        Row::Integer(5, "Top", &E::mMarginTop, 0),
        Row::Integer(6, "Bottom", &E::mMarginBottom, 0),
        Row::Integer(7, "Left", &E::mMarginLeft, 0),
        Row::Integer(8, "Right", &E::mMarginRight, 0),
        Row::Integer(12, "Top", &E::mInsetTop, 0),
        Row::Integer(13, "Bottom", &E::mInsetBottom, 0),
        Row::Integer(14, "Left", &E::mInsetLeft, 0),
        Row::Integer(15, "Right", &E::mInsetRight, 0),
    });
    return table;
}

SuperFrame::SuperFrame(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mPass(kMatchName, Render_Effects_Generate_SuperFrameFragment_glsl, EffectPassNaming::kB,
            Render_Effects_Generate_SuperFrameVertex_glsl) {
    Parameters().create(*mStreamGroup, mParameters);
    // A mode or a layer id has no meaningful value between two keyframes, so these streams hold
    // each key until the next.
    for (Parameter hold :
         {kFrameScaleType, kFrameLayer, kContentLayer, kContentScale, kContentOrder}) {
        if (const auto& stream = mParameters.stream(hold)) stream->setHoldOnly(true);
    }
    mPass.registerProgram(layer);
}

// The vertex buffer's name is left out on purpose of ownership: each effect deletes its own
// buffer, and two sharing one name would delete it twice.
SuperFrame::SuperFrame(const SuperFrame& other)
    : RenderEffect(other),
      mPass(other.mPass),
      mFrameScaleType(other.mFrameScaleType),
      mFrameLayerId(other.mFrameLayerId),
      mContentLayerId(other.mContentLayerId),
      mContentScale(other.mContentScale),
      mContentOrder(other.mContentOrder),
      mMarginTop(other.mMarginTop),
      mMarginBottom(other.mMarginBottom),
      mMarginLeft(other.mMarginLeft),
      mMarginRight(other.mMarginRight),
      mInsetTop(other.mInsetTop),
      mInsetBottom(other.mInsetBottom),
      mInsetLeft(other.mInsetLeft),
      mInsetRight(other.mInsetRight) {}

// If unprepare has not run since the last draw, this still calls GL, so the context must be
// current.
SuperFrame::~SuperFrame() {
    if (mVertexBuffer != 0) Driver::GL()->glDeleteBuffers(1, &mVertexBuffer);
}

void SuperFrame::prepareForFrame(const TimeUnit& time) {
    Parameters().load(mParameters, ZeSeconds2Milli(time.seconds()), *this);
    RenderPass::prepareForFrame(time);
}

// Reads the id at time 0 straight from the stream, so it works before any frame is prepared. It
// also overwrites the member that drawSelf uses, until the next prepareForFrame.
std::string SuperFrame::getContentLayerId() {
    KeyframeStream::LoadValueForTime(mParameters.stream(kContentLayer), 0, mContentLayerId);
    return mContentLayerId;
}

std::string SuperFrame::getFrameLayerId() {
    KeyframeStream::LoadValueForTime(mParameters.stream(kFrameLayer), 0, mFrameLayerId);
    return mFrameLayerId;
}

// Keyframes on the two layer ids do not count as animation, and neither does movement inside the
// layers they name; only the effect's own numbers are looked at.
bool SuperFrame::hasAnimation() {
    for (size_t row = 0; row < mParameters.size(); ++row) {
        if (row == kFrameLayer || row == kContentLayer) continue;
        const auto& stream = mParameters.stream(row);
        if (stream && stream->hasAnimation()) return true;
    }
    return false;
}

// Goes by the ids last loaded into the members. An id that finds no layer, or a layer without
// content, adds no times.
void SuperFrame::generateSourceTime(const TimeUnit& time,
                                    std::map<std::string, std::vector<double>>& sourceTimes,
                                    std::set<std::string>& visited) {
    for (const std::string* id : {&mFrameLayerId, &mContentLayerId}) {
        RenderLayer* layer = getLayerFromParam(*id, time);
        if (layer != nullptr && layer->hasContent()) {
            EffectLayerSourceTime(*this, layer, time, sourceTimes, visited);
        }
    }
}

// Picks a picture in three ways. Another layer gives its own source picture, after being prepared
// for this time. An adjustment layer that names itself gives the effect's input, at the size of
// the composition. Any other layer that names itself gives its source picture, not the input. A
// missing layer, or another layer that is not a RenderAVLayer, gives an empty Picture.
SuperFrame::Picture SuperFrame::layerPicture(RenderLayer& own, RenderLayer* layer,
                                             const TimeUnit& parentTime,
                                             const std::shared_ptr<GLTexture>& input) const {
    Picture picture;
    if (layer == nullptr) return picture;
    auto* av = dynamic_cast<RenderAVLayer*>(layer);
    if (layer->layerID() != own.layerID()) {
        if (av == nullptr) return picture;
        // A hidden layer is not prepared: the picture of its last preparation is used.
        if (layer->visibleAt(parentTime)) av->prepareForFrameForce(parentTime);
        picture.texture = av->getPureSourceTexture();
        picture.size = Vec2i(layer->width(false), layer->height(false));
    } else if (own.isAdjustmentLayer()) {
        RenderComp* comp = own.parentComp();
        picture.texture = input;
        if (comp != nullptr) picture.size = Vec2i(comp->width(false), comp->height(false));
    } else if (av != nullptr) {
        picture.texture = av->getPureSourceTexture();
        picture.size = EffectLayerSize(*this);
    }
    return picture;
}

bool SuperFrame::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    RenderLayer* own = RenderLayer::parentLayerOf(*this);
    RenderComp* comp = own != nullptr ? own->parentComp() : nullptr;
    RenderLayer* contentLayer = comp != nullptr ? comp->layer(mContentLayerId) : nullptr;
    // Passing this test also proves that own and comp are not null, which the code below relies on
    // without testing them again.
    if (contentLayer == nullptr) {
        mContentLog.once(*this, static_cast<int>(mContentLayerId.size()),
                         "the content layer (an id of %d characters) is not in the composition; "
                         "the layer is kept");
        return false;
    }
    mContentLog.clear();
    std::shared_ptr<GLFrameBufferManager> destinations = mParent->frameBufferManager();
    if (!destinations) return false;
    // Made at the first draw, and again at the first draw after unprepare, which sets the name
    // back to 0.
    if (mVertexBuffer == 0) Driver::GL()->glGenBuffers(1, &mVertexBuffer);

    // The other layers are prepared in the composition's time, so this layer's local time has to
    // be converted first.
    const TimeUnit parentTime = own->localTimeToParentTime(time);
    Picture frame;
    Picture content;
    // For a sub-effect both pictures stay empty, and no layer is prepared.
    if (!isSubEffect()) {
        frame = layerPicture(*own, comp->layer(mFrameLayerId), parentTime, input);
        content = layerPicture(*own, contentLayer, parentTime, input);
    }

    const Vec2i ext = EffectLayerSize(*this);
    // ext is in layer pixels and feeds the geometry; canvas is the converted size, used for the
    // viewport and the projection.
    const Vec2i canvas = EffectConvertSize(*this, ext);
    const SuperFrameGeometry::Insets margins{mMarginTop, mMarginBottom, mMarginLeft, mMarginRight};
    const SuperFrameGeometry::Insets insets{mInsetTop, mInsetBottom, mInsetLeft, mInsetRight};
    // The projection is rebuilt only when the canvas size changes; a size without area gets the
    // default matrix.
    if (canvas != mProjectionSize) {
        mProjection = canvas.x > 0 && canvas.y > 0 ? MakeBlendViewProjection(canvas.x, canvas.y)
                                                   : Mat4T<float>();
        mProjectionSize = canvas;
    }
    destinations->useCurrentDestination(true);
    // Without content nothing is drawn, not even a frame that is ready, and the same holds for an
    // unknown order. The result is still true, as the destination has been made current by then.
    if (!content.drawable() || (mContentOrder != kContentOver && mContentOrder != kFrameOver)) {
        return true;
    }

    const bool withFrame = frame.drawable();
    if (withFrame) {
        // The rectangle is worked out from the content's size, not the frame's: the frame is
        // fitted to the content, and its own size matters only for the vertices.
        const SuperFrameGeometry::Rect rect =
            SuperFrameGeometry::FrameRect(mContentScale, ext, margins, insets, content.size);
        // The vertices are drawn whether or not this succeeds; a failure only adds the log line.
        if (!SuperFrameGeometry::FrameVertices(rect, frame.size, margins,
                                               mFrameScaleType >= kRepeatFrom, mFrameVertices)) {
            mTileLog.once(*this, mFrameScaleType,
                          "the frame repeats too often (Frame Scale Type %d); it is stretched");
        } else {
            mTileLog.clear();
        }
    }
    // Both lists have to be laid out anew for each draw, because drawPicture scales them in place
    // and a second use would scale them twice.
    SuperFrameGeometry::ContentVertices(mContentScale, ext, margins, insets, content.size,
                                        mContentVertices);
    // Whichever picture comes first is drawn without blending, the second is blended over it.
    // Content without a frame counts as first, hence withFrame as its blend flag.
    if (mContentOrder == kContentOver) {
        if (withFrame) drawPicture(frame, mFrameVertices, false, canvas);
        drawPicture(content, mContentVertices, withFrame, canvas);
    } else {
        drawPicture(content, mContentVertices, false, canvas);
        if (withFrame) drawPicture(frame, mFrameVertices, true, canvas);
    }
    return true;
}

void SuperFrame::drawPicture(const Picture& picture, std::vector<float>& vertices, bool blend,
                             const Vec2i& viewPort) {
    if (vertices.empty()) return;
    const float ratio = EffectRatio(*this);
    // Scales only x and y, the first two of six floats. With ratio 0.5 a position (200, 100, 1)
    // becomes (100, 50, 1), and the texture coordinates stay as they are.
    for (size_t i = 0; i < vertices.size(); i += SuperFrameGeometry::kFloatsPerVertex) {
        vertices[i] *= ratio;
        vertices[i + 1] *= ratio;
    }
    GLShader* shader = mPass.begin(mParent, *picture.texture, false, blend, "tex");
    if (shader == nullptr) return;
    OpenGLSuite* gl = Driver::GL();
    // Colour is weighted by the source's alpha, but alpha itself goes in with factor 1, so
    // coverage adds up properly: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75, where the colour
    // factors would give 0.5.
    if (blend)
        gl->glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
    gl->glBindBuffer(GL_ARRAY_BUFFER, mVertexBuffer);
    // Replaces the whole contents of the buffer, which is why one buffer can serve both pictures:
    // the first has already been drawn when the second is uploaded.
    gl->glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)),
                     vertices.data(), GL_STATIC_DRAW);
    // With a buffer bound, an attribute pointer is a byte offset into it, so null means byte 0 and
    // the coordinates start at byte 12. The binding above must therefore come first.
    const char* base = nullptr;
    shader->setAttribute3fv(kPositionLocation, base, kStride);
    shader->setAttribute3fv(kCoordsLocation, base + 3 * sizeof(float), kStride);
    shader->setUniform2f("viewPort", static_cast<float>(viewPort.x),
                         static_cast<float>(viewPort.y));
    shader->setUniformMatrix4f("uxform", mProjection);
    // The count is in vertices, not floats: 24 floats are four vertices, a single quad.
    mPass.draw(GL_TRIANGLE_STRIP,
               static_cast<int>(vertices.size() / SuperFrameGeometry::kFloatsPerVertex));
}

void SuperFrame::unprepare() {
    mPass.release();
    if (mVertexBuffer != 0) {
        Driver::GL()->glDeleteBuffers(1, &mVertexBuffer);
        // Setting the name to 0 makes the next draw create a new buffer and keeps the destructor
        // from deleting this one again.
        mVertexBuffer = 0;
    }
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
