// The last step of drawing a layer: lays the layer's finished picture (its source after masks,
// effects and styles) onto the picture of its composition. It places the picture with the
// layer's transform, the composition's camera and the projection; applies the mask texture,
// the track matte and the opacity; blends over what is already drawn by the layer's blend mode;
// anti-aliases the edges of rotated layers; and takes part in depth-peeled 3D drawing.
//
// Every AV layer owns one. Per frame the layer calls the setters for everything that applies
// (the three textures anew every frame), then draw (prepareForFrame, then drawSelf) with the
// composition's accumulated picture as background, or nothing. Textures handed to the pass are
// held only until the end of the next drawSelf.
//
// Programs are written from one GLSL text with feature switches and cached per tree under the
// key "ZE_Composite_Pass_<blend>_<matte>_<background>_<peel>_<mask>_<3D>_<adjustment>_<final>",
// followed by "_s" for a layer other than an adjustment layer whose source is sampled at the
// screen position (adjustment programs always can); the common combinations are registered at
// construction. Drawing thread only.
//
// In place: when the composition points the current destination at the background itself, the
// pass draws straight into the accumulated picture. Only the screen box under the quad (its
// anti-aliased rim included) is copied aside into a snapshot the blend reads, and drawing is
// scissored to that box, so the layer costs about its own pixels instead of a full-frame copy.
// Where the ordinary path would clear the picture (a quad covering the output, or a layer not
// drawn as final), the snapshot covers the whole output and the picture is cleared first: the
// pixels are the same as the ordinary path's. A quad that writes every pixel of the output
// instead draws into a fresh picture from the tree's pool that reads the accumulated one, with
// no copy and no clear (the destination is pointed at it; lastDrewInPlace is false).
//
// Track mattes drawn within a box: a matte layer's own composite over nothing may clear and draw
// only the box its quad covers (setClearOnlyWhereDrawn), and the matted layer's composite then
// reads the matte picture only within that box (setMatteBox), whatever the pool left beside it.
//
// Pictures of compositions: every drawSelf adds the pixels it can write to the pass's write log
// while one is open, so a composition learns the box beyond which its picture stays transparent.
// The layer that shows the composition hands that box on (setSourceContentBox); where the
// picture's texels land one to one on the target, the draw keeps to where the box lands, which
// for a precomposition whose layers fill a part of it spares the rest of a full-frame composite.
//
// GL blending: drawn in place over a picture the composition knows to be opaque
// (setBackground), a Normal layer (with or without a track matte, which only scales the
// source's alpha) is blended by GL instead of the program: over an opaque background the
// program's blend is exactly source over background, so nothing is copied at all.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/GPU/BlendMode.h"
#include "Render/GPU/GLShader.h"
#include "Render/GPU/PixelBox.h"
#include "Render/GPU/PolygonEdgeBuilder.h"
#include "Render/GPU/RenderPass.h"

namespace Tolvane::Core {

class FullScreenRenderPass;
class GLRenderDestination;
class UnfilteredReads;

// Sampling mode handed to the compositor by its layer.
using LayerResampleMode = int32_t;

class CompositeRenderPass : public RenderPass {
public:
    static constexpr const char* kPassName = "ZE_Composite_Pass";
    // Track-matte types.
    enum MatteType : int32_t {
        kMatteNone = 0,
        kMatteAlpha = 1,
        kMatteAlphaInverted = 2,
        kMatteLuma = 3,
        kMatteLumaInverted = 4,
    };
    // How the program reads the mask: none, or from its own texture.
    enum MaskRead : int32_t { kMaskNone = 0, kMaskTexture = 1 };

    // width, height 0: the parent layer's size. useScreenTexture: the source covers the whole
    // output and is sampled at the fragment's screen position (adjustment layers; and a 3D
    // layer's picture drawn through the camera, laid on the layer's plane while depth-peeled,
    // whose mask is read there too and whose quad's coverage is not applied).
    CompositeRenderPass(RenderPassOwner* layer, BlendMode blendMode, int matteType, int width,
                        int height, bool useScreenTexture);
    ~CompositeRenderPass() override;
    CompositeRenderPass(const CompositeRenderPass&) = delete;
    CompositeRenderPass& operator=(const CompositeRenderPass&) = delete;

    void setBlendMode(BlendMode mode) { mBlendMode = mode; }
    BlendMode blendMode() const { return mBlendMode; }
    void setMatteType(int type) { mMatteType = type; }
    int matteType() const { return mMatteType; }
    void setUseScreenTexture(bool use) { mUseScreenTexture = use; }
    bool useScreenTexture() const { return mUseScreenTexture; }
    // A GL depth texture name; 0 switches peeling off.
    void setOITLastDepthTexture(GLuint texture) { mOITLastDepthTexture = texture; }
    GLuint oitLastDepthTexture() const { return mOITLastDepthTexture; }
    void setDrawEdge(bool drawEdge) { mDrawEdge = drawEdge; }
    void setDrawAsFinal(bool final) { mDrawAsFinal = final; }
    bool drawAsFinal() const { return mDrawAsFinal; }
    void setAlpha(float alpha) { mAlpha = alpha; }
    void setMatteAlpha(float alpha) { mMatteAlpha = alpha; }
    void setProjection(const Mat4T<float>& m) { mProjection = m; }
    void setCamera(const Mat4T<float>& m) { mCamera = m; }
    void setTransform(const Mat4T<float>& m) { mTransform = m; }
    // Stores the inverse; a matrix that collapses an axis makes the matte degenerate.
    void setMatteTransform(const Mat4T<float>& m);
    // The source's rectangle in the layer's pixels: (0, 0) to this size, which the transform
    // places (0: the layer's own size).
    void setSourceSize(int width, int height);
    void setSourceSize(float width, float height);
    void setMatteSize(const Vec2T<float>& size) { mMatteSize = size; }
    // For the next drawSelf only: the source is an opaque picture of this one colour. Drawn
    // with nothing below and covering the whole output, it is then a clear to the colour.
    void setSolidFill(const ColorT<float>& colour) {
        mSolidFill = true;
        mSolidColour = colour;
    }
    // For the next drawSelf only: the source is a picture a 3D layer drew through the camera
    // into the composition, testing and writing its depth as it drew. Laid untransformed over
    // the composition, the quad has no depth of its own: it is drawn without the depth buffer,
    // as a collapsed layer's is, so that it neither fails against nor overwrites the depth the
    // batch's layers drew. (A depth-peeled draw places the quad on the layer's plane instead.)
    void setDepthDrawnWithSource() { mDepthDrawnWithSource = true; }
    void setSourceTexture(std::shared_ptr<GLTexture> texture) {
        mSourceTexture = std::move(texture);
    }
    void setMaskTexture(std::shared_ptr<GLTexture> texture) { mMaskTexture = std::move(texture); }
    // For the next drawSelf only: the source (and the mask) are transparent outside these pixels
    // of the destination, where the pass then draws nothing: the background stays (or the
    // cleared output, without one), which is what compositing transparent pixels gives in every
    // blend mode. The source need not hold anything outside the box.
    void setContentBox(const PixelBox& box) {
        mContentBox = box;
        mHasContentBox = true;
    }
    // For the next drawSelf only: the source picture is transparent outside these of its texels
    // (origin bottom left, as it was drawn). Where its texels land one to one on the target's
    // pixels, the draw keeps to where those texels land, as with setContentBox, and lays the
    // layer by the program there (a box of the source's own is no reason to blend by GL).
    // parts, when given, are boxes within it outside which the source is transparent too (the
    // boxes its layers drew in): the draw then keeps to where each of them lands.
    void setSourceContentBox(const PixelBox& texels, const std::vector<PixelBox>& parts = {}) {
        mSourceContentBox = texels;
        mSourceContentParts.assign(parts.begin(), parts.end());
        mHasSourceContentBox = true;
    }
    // For the next drawSelf only: the source picture holds only this window of the picture the
    // layer's rectangle shows (pixels of a whole picture of size whole, counted from its top-left
    // corner): the texture is laid where the window lies in the whole picture, exactly as the
    // whole one would be (the rim of a turned layer included), and what lies beside the window
    // must not reach the target (it reads the window's edge texels there).
    void setSourceWindow(const PixelBox& window, const Vec2i& whole) {
        mSourceWindow = window;
        mSourceWhole = whole;
        mHasSourceWindow = !window.empty() && whole.x > 0 && whole.y > 0;
    }
    // The write log: what the layer's draws may have changed in the target, for a composition
    // that keeps the part of its picture that can hold anything but transparent pixels.
    // beginWriteLog starts it empty; every drawSelf adds the pixels it can write (the whole
    // target when it cannot tell) and a layer that writes by other means adds its own with
    // logWrite; endWriteLog gives the union.
    void beginWriteLog() {
        mWriteLogging = true;
        mWritten = PixelBox{};
    }
    void logWrite(const PixelBox& box) {
        if (mWriteLogging) mWritten = mWritten.united(box);
    }
    PixelBox endWriteLog() {
        mWriteLogging = false;
        return mWritten;
    }
    // A box holding every pixel of any target.
    static PixelBox Anywhere() {
        constexpr int kReach = std::numeric_limits<int>::max() / 4;
        return PixelBox{-kReach, -kReach, 2 * kReach, 2 * kReach};
    }
    void setMatteTexture(std::shared_ptr<GLTexture> texture) { mMatteTexture = std::move(texture); }
    // For the next drawSelf only: the matte picture holds the matte only within these of its
    // pixels (origin bottom left, as it was drawn) and counts as transparent outside them,
    // whatever they hold. An alpha or luma matte then hides the layer there; drawn over an opaque
    // background onto which the matte maps pixel for pixel, the layer is drawn only within the
    // box.
    void setMatteBox(const PixelBox& box) {
        mMatteBox = box;
        mHasMatteBox = true;
    }
    // For the next drawSelf only, drawn over nothing: the pixels of the target the quad cannot
    // touch (beside the content box too, when one is set) are never read, so the pass clears
    // only the box it draws in (grown by kClearMargin) instead of the whole target. Forgets what
    // the last drawSelf reported.
    void setClearOnlyWhereDrawn(bool only) {
        mClearOnlyWhereDrawn = only;
        mLastDrewWithinBox = false;
    }
    bool clearsOnlyWhereDrawn() const { return mClearOnlyWhereDrawn; }
    // For a layer that, asked to draw over nothing with setClearOnlyWhereDrawn, hands its own
    // picture over as the target instead of drawing: the picture holds what it shows within box
    // and nothing defined outside it (lastDrewWithinBox and lastDrawnBox report it).
    void reportHandedOverWithinBox(const PixelBox& box) {
        mLastDrewWithinBox = true;
        mLastDrawnBox = box;
    }
    // Pixels around the drawn box that a bounded clear clears too: reading the picture within
    // lastDrawnBox with linear filtering then gives what it would give had the whole target been
    // cleared.
    static constexpr int kClearMargin = 2;
    void setResampleMode(LayerResampleMode mode) {
        if (mode != mResampleMode) mResampleMode = mode;
    }

    // Creates the background copy pass once.
    void prepareForFrame(const TimeUnit& time) override;
    // Composites the source onto the current destination; always true.
    bool drawSelf(const std::shared_ptr<GLTexture>& background, const TimeUnit& time) override;
    void unprepare() override;

    // registerOnly: registers the program in the tree's shader manager and returns nothing;
    // otherwise builds it (unregistered) and returns it.
    std::shared_ptr<GLShader> buildShader(bool registerOnly, BlendMode mode, int matteType,
                                          bool blendWithBackground, bool peel, int mask, bool is3D,
                                          bool adjustment, bool final, bool screenSource = false);
    // Makes mShader the program of the current feature combination.
    void cacheShader(bool blendWithBackground);
    void updateBuffer(bool edges);
    // The quad covers the whole output, so nothing of the background shows beside it.
    bool checkFullScreenDraw();
    // The camera-and-layer matrix rotates the quad.
    bool checkRotation();

    static std::string ShaderKey(BlendMode mode, int matteType, bool blendWithBackground, bool peel,
                                 int mask, bool is3D, bool adjustment, bool final,
                                 bool screenSource = false);
    const std::string& shaderKey() const { return mShaderKey; }
    const std::vector<float>& vertexData() const { return mVertexData; }
    // Background pixels the last drawSelf copied (the full output for the ordinary copy, the
    // snapshot box when drawing in place, 0 when nothing was copied).
    int64_t lastCopiedBackgroundPixels() const { return mLastCopiedPixels; }
    // Pixels the last drawSelf's quad was kept to by the scissor (summed over the source's parts
    // when it had them), 0 when it was not kept to a box.
    int64_t lastScissoredPixels() const { return mLastScissoredPixels; }
    // The last drawSelf drew straight into the background.
    bool lastDrewInPlace() const { return mLastDrewInPlace; }
    // The last drawSelf blended with GL (no copy of the background).
    bool lastBlendedByGL() const { return mLastBlendedByGL; }
    // For the next drawSelf only: the layer draws into the background itself (in place), and
    // every pixel of the background is opaque (only in place). Forgets what the last drawSelf
    // reported, so that a draw that never reaches drawSelf reports nothing.
    void setBackground(bool inPlace, bool opaque) {
        mBackgroundInPlace = inPlace;
        mBackgroundOpaque = inPlace && opaque;
        mLastDrewInPlace = mLastBlendedByGL = mLastKeptOpaque = mLastCoveredWholeOutput =
            mLastClearedToSolid = false;
    }
    // The last drawSelf drew in place over an opaque background and left it opaque.
    bool lastKeptBackgroundOpaque() const { return mLastKeptOpaque; }
    // For a layer that paints itself straight into the background instead of through drawSelf:
    // whether setBackground promised an opaque background for this draw (the promise is
    // used up), and, once it painted, its report that it drew in place and left the background
    // opaque.
    bool takeBackgroundOpaque() {
        const bool opaque = mBackgroundOpaque;
        mBackgroundOpaque = false;
        return opaque;
    }
    // Whether setBackground promised, without using the promises up.
    bool backgroundInPlace() const { return mBackgroundInPlace; }
    bool backgroundOpaque() const { return mBackgroundOpaque; }
    // Whether a layer may lay its paint straight over the background for this draw: an opaque
    // one by GL's blend of straight colour, or any one it draws into in place by programs that
    // read the pixel back (framebufferFetch: the context has them).
    bool backgroundPaintable(bool framebufferFetch) const {
        return mBackgroundOpaque || (mBackgroundInPlace && framebufferFetch);
    }
    // Submits the matte set for this draw (type, picture, placement, box) to a program that
    // reads it through trackMatte() (TrackMatte.glsl), for paints laid straight into the
    // composition's picture over the current viewport, from texture unit `unit`; the next free
    // unit. The matte is the compositor's until the next draw or releaseMatte.
    int bindMatteToPaint(GLShader& shader, int unit);
    // Whether the matte set for this draw leaves nothing of the layer beyond its drawn box (an
    // alpha or luma matte whose picture lies on the current target pixel for pixel, drawn only
    // within a box), and that box in target pixels.
    bool matteHidesBeyondBox(PixelBox& box) const;
    void releaseMatte() {
        mMatteTexture.reset();
        mHasMatteBox = false;
    }
    // Whether setBackground said this draw goes into the background itself (used up).
    bool takeBackgroundInPlace() {
        const bool inPlace = mBackgroundInPlace;
        mBackgroundInPlace = false;
        return inPlace;
    }
    // keptOpaque: the background was opaque and still is; wrote: the pixels the paints can
    // have touched.
    void reportPaintedInPlace(bool keptOpaque, const PixelBox& wrote) {
        logWrite(wrote);
        mLastDrewInPlace = true;
        mLastKeptOpaque = keptOpaque;
        mLastCopiedPixels = 0;
    }
    // The last drawSelf's quad covered every pixel of the output at full coverage (2D; an
    // anti-aliased rim, if any, lies beyond the output's edges).
    bool lastCoveredWholeOutput() const { return mLastCoveredWholeOutput; }
    // The last drawSelf was a clear to the solid fill colour.
    bool lastClearedToSolid() const { return mLastClearedToSolid; }
    // The last drawSelf cleared and drew only within a box of the target (setClearOnlyWhereDrawn):
    // the target holds the picture within lastDrawnBox (the drawn box grown by one pixel, clipped
    // to the target) and its old pixels outside it.
    bool lastDrewWithinBox() const { return mLastDrewWithinBox; }
    const PixelBox& lastDrawnBox() const { return mLastDrawnBox; }

private:
    float sourceWidth() const;
    float sourceHeight() const;
    // The part of the composition the target holds, in its units (RenderPassOwner::
    // containerView); without a container, the source's rectangle.
    RectT<float> compView() const;
    bool parentIs3D() const;
    bool parentIsAdjustment() const;
    void generateMipmaps(const std::shared_ptr<GLTexture>& background);
    // The number of texture units used.
    int bindTextures(bool withBackground, const std::shared_ptr<GLTexture>& background);
    // The matte's uniforms for a fragment stage whose screen position is gl_FragCoord * scale +
    // shift; the next free unit.
    int bindMatte(GLShader& shader, float scaleX, float scaleY, float shiftX, float shiftY,
                  int unit);
    // The source's texels land one to one on the target's pixels (a unit scale along both axes,
    // no turn or perspective, texel edges on pixel edges), as the current matrices and viewport
    // (x, y, width, height) place it.
    bool sourceTexelsOnPixels(const GLint* viewport) const;
    // The size of the texel grid the source's rectangle spans: the whole picture's when the
    // source is a window of it, else the texture's.
    Vec2i sourceTexels() const;
    // setSourceContentBox's box taken to the target as a content box (used up); whether it was.
    bool boundBySourceBox(const GLRenderDestination* destination);
    // The pixels of the target this draw may write (the write log's share of it).
    PixelBox writableBox(const GLRenderDestination* destination, bool edges, bool bounded,
                         bool solidFill) const;
    // Reads unfiltered, for the draw, the pictures whose texels land one to one on the target's
    // pixels: the source (unless it has a rim, mipmaps or is read at the screen position) and
    // the background when it has the viewport's size.
    void readUnfilteredWhereExact(UnfilteredReads& reads, bool edges, bool withBackground) const;
    // The pixels the quad (and its rim when edges) can touch on a width x height target, grown
    // by one pixel and clipped to it; the whole target where the projection puts a corner behind
    // the eye.
    PixelBox screenBounds(bool edges, int width, int height) const;
    // Copies the box of the background (the bound destination's picture) into a picture of its
    // size from the tree's pool (at the same place, so it is sampled as the background itself
    // would be) and points the background sampling at it. The picture goes back to the pool
    // after the draw.
    void snapshotBackground(const PixelBox& box, const GLTexture& background);
    // Every corner of the output lies inside the projected quad or on its edge.
    bool coversWholeOutput(int width, int height, float margin = 0.0f) const;
    void drawArrays(const std::vector<float>& data, GLenum mode);
    // A final draw over an opaque background with an alpha or luma matte whose box lies on the
    // target pixel for pixel (a matte drawn in composition space at the target's size): outside
    // the box the layer is transparent and the program would give the background unchanged, so
    // the content box narrows to the matte's box. True when it did.
    bool boundByMatteBox(bool overOpaque);

    std::shared_ptr<GLShader> mShader;
    std::string mShaderKey;
    // The viewport and the source's and background's texture units of the current draw.
    GLint mViewport[4] = {0, 0, 1, 1};
    int mSourceUnit = 0;
    int mPreviousUnit = 0;
    float mSourceWidth = 0.0f;
    float mSourceHeight = 0.0f;
    PixelBox mSourceWindow;
    Vec2i mSourceWhole;
    bool mHasSourceWindow = false;
    bool mDrawEdge = false;
    bool mMatteDegenerate = false;
    bool mDrawAsFinal = true;
    float mAlpha = 1.0f;
    Mat4T<float> mCamera;
    Mat4T<float> mTransform;
    Mat4T<float> mProjection;
    BlendMode mBlendMode;
    Vec2T<float> mMatteSize{0.0f, 0.0f};
    Mat4T<float> mMatteTransform;
    Mat4T<float> mMatteInverseTransform;
    float mMatteAlpha = 1.0f;
    std::shared_ptr<GLTexture> mMaskTexture;
    std::shared_ptr<GLTexture> mMatteTexture;
    std::shared_ptr<GLTexture> mSourceTexture;
    GLuint mOITLastDepthTexture = 0;
    GLuint mVertexBuffer = 0;
    // What the vertex buffer is filled from: the vertices of the draw, then whatever an earlier
    // draw left, so that the buffer keeps its size.
    std::vector<float> mVertexUpload;
    int32_t mMatteType;
    LayerResampleMode mResampleMode = 0;
    FullScreenRenderPass* mCopyPass = nullptr;
    bool mUseScreenTexture;
    PolygonEdgeBuilder mEdgeBuilder;
    std::vector<Vec2T<float>> mPositions;
    std::vector<Vec3T<float>> mTexCoords;
    std::vector<float> mVertexData;
    // The background texture sampled, which the output maps onto whole.
    GLuint mPreviousId = 0;
    int mPreviousWidth = 0;
    int mPreviousHeight = 0;
    bool mPreviousUpsideDown = false;
    std::shared_ptr<GLTexture> mSnapshot;
    int64_t mLastCopiedPixels = 0;
    int64_t mLastScissoredPixels = 0;
    bool mLastDrewInPlace = false;
    bool mLastBlendedByGL = false;
    bool mBackgroundOpaque = false;
    bool mBackgroundInPlace = false;
    bool mLastKeptOpaque = false;
    bool mLastCoveredWholeOutput = false;
    bool mLastClearedToSolid = false;
    bool mSolidFill = false;
    bool mDepthDrawnWithSource = false;
    ColorT<float> mSolidColour;
    PixelBox mContentBox;
    bool mHasContentBox = false;
    PixelBox mMatteBox;
    bool mHasMatteBox = false;
    PixelBox mSourceContentBox;
    bool mHasSourceContentBox = false;
    // setSourceContentBox's parts, and where they land on the target for the current draw.
    std::vector<PixelBox> mSourceContentParts;
    std::vector<PixelBox> mContentParts;
    bool mWriteLogging = false;
    PixelBox mWritten;
    bool mClearOnlyWhereDrawn = false;
    bool mLastDrewWithinBox = false;
    PixelBox mLastDrawnBox;
};

}  // namespace Tolvane::Core
