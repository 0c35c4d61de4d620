// A composition: a layer that holds layers. It is a RenderLayer (kind -1), so another
// composition can show it through a layer, and a LayerManager, so it owns a banded layer list in
// drawing order. The root of every render tree, the render manager, is itself a composition.
//
// Each frame a composition prepares its layers for its current time, then draws them from the
// bottom up onto an accumulated texture: every layer draws over the previous result into a
// fresh pooled texture, which becomes the new result. Consecutive 3D layers are gathered into a
// batch drawn with a shared depth buffer; layers of collapsed precompositions join the walk of
// the composition that shows them. An optional final full-screen pass lays the result over the
// background colour, turns it the right way up or copies it to a custom output.
//
// The composition also keeps its clock (frame rate, duration, current time), its size and
// orthographic projection, the collapsed owner that currently shows it, its cameras and lights,
// and the GL objects its drawing needs (a destination and a packed depth-and-stencil
// renderbuffer). Layers reach it for their frame rate and current time, for the layer of an id
// (parent links, track mattes), for the camera and to mark the content dirty after a change.
//
// Template data may show a composition inside itself, directly or through others. Every walk
// that follows nested compositions (drawing, dirtiness, animation, duration, source times)
// keeps the compositions on its current path and skips a layer that would re-enter one, with
// one warning per composition.
//
// Used on the drawing thread of its tree; other threads change it under the render manager's
// draw lock.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/GPU/GLRenderDestination.h"
#include "Render/GPU/PixelBox.h"

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/TimeData.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Tree/Layers/LayerManager.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

class DynamicSourceComp;
class FullScreenRenderPass;
class RenderAVLayer;
class RenderCameraLayer;
class RenderLightLayer;
class RenderNullLayer;
class RenderShapeLayer;
class RenderTextLayer;
class TextDocument;
class AVSource;

class RenderComp : public RenderLayer, public LayerManager {
public:
    static constexpr double kDefaultFrameRate = 30.0;
    // Half the horizontal angle of view of the default camera (39.6 degrees in all).
    static constexpr float kDefaultCameraHalfAngle = 19.8f;

    // Source times a frame needs, by source key.
    using SourceTimes = std::map<std::string, std::vector<double>>;
    // A 3D batch: layers with the time of the composition each belongs to.
    using Batch = std::vector<std::pair<RenderLayer*, TimeUnit>>;

    // The main composition of a tree (the render manager's base). The final full-screen pass
    // draws to outputTexture (0: none) or outputFramebuffer (-1: none), flipped when asked.
    RenderComp(RenderComp* parent, const std::string& name, bool flip, unsigned int outputTexture,
               int outputFramebuffer);
    // The same with a size and a duration in frames at 30 fps.
    RenderComp(RenderComp* parent, bool flip, int width, int height, unsigned long frames,
               const std::string& name, unsigned int outputTexture, int outputFramebuffer);
    // An ordinary composition, registered with the tree's render manager under its name; the
    // parent must belong to a tree.
    RenderComp(RenderComp* parent, const std::string& name);
    // The same, with a size and a duration in frames at 30 fps.
    RenderComp(RenderComp* parent, int width, int height, unsigned long frames,
               const std::string& name);
    // A copy with a fresh name, registered; its AV layers show duplicates of their sources.
    RenderComp(const RenderComp& other);
    // A copy whose AV layers show one duplicate per source of the model, shared through
    // sourceIds (old key to new key) down the whole nesting; nested compositions are copied
    // the same way.
    RenderComp(RenderComp* other, std::map<std::string, std::string>& sourceIds);
    RenderComp& operator=(const RenderComp&) = delete;
    ~RenderComp() override;

    // --- RenderLayer ---
    // Chooses the current camera, prepares the layers' transforms (prepareDataForTime) and
    // creates the destination and the depth-and-stencil renderbuffer when missing.
    void prepareForFrame(const TimeUnit& time) override;
    // Draws the layers onto the accumulated texture; the input is not read. Always true.
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    // prepareForFrame then drawSelf at the composition's own current time; false (nothing
    // drawn) when the composition is already being drawn further up (it shows itself), or
    // when its pictures would take the frame's pictures past their bound
    // (RenderManager::holdCompPictures; the frame is then refused).
    bool draw(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    // The bytes of the pictures this composition holds while the compositions its layers show
    // are drawn: the picture its current layer draws into and its depth buffer, each of its
    // drawn size and 4 bytes a pixel (the picture so far of its first layer is the tree's
    // shared transparent one).
    int64_t heldPictureBytes() const;
    static constexpr int64_t kPictureBytesPerPixel = 4;
    static constexpr int64_t kPicturesHeldWhileDrawing = 2;
    // Builds the final pass's programs, then contentLoaded of every layer.
    void contentLoaded() override;
    // Releases the per-frame GL objects; the next frame makes them again.
    void unprepare() override;
    // The size of the composition that shows this one collapsed, else its own.
    int width(bool scaled) const override;
    int height(bool scaled) const override;
    bool hasAnimation() override;
    bool hasContent() const override { return true; }
    // The composition's own clock.
    TimeUnit currentLocalTime() const override;

    // --- LayerManager ---
    // Re-parents the layer, marks the content dirty and keeps the camera list.
    void layerAdded(RenderLayer* layer) override;
    void layerRemoved(RenderLayer* layer) override;

    // --- Composition ---
    virtual bool isDynamic() const { return false; }
    // The composition's own size (not its collapsed owner's); scaled by the resolution ratio
    // when asked.
    virtual int compWidth(bool scaled) const;
    virtual int compHeight(bool scaled) const;
    // The size of its whole picture: compWidth(true) when it is not windowed.
    int wholeDrawnWidth() const;
    int wholeDrawnHeight() const;
    // The duration and current time keep their seconds and take the new rate.
    virtual void setFrameRate(double fps);
    // Clamps to [0, last frame]; false when it had to clamp.
    virtual bool setCurrentCompTime(const TimeUnit& time);
    // Frame count of the duration (ceiling rule).
    virtual int64_t durationFrame() const;

    // Own size and the orthographic projection that maps a composition point (x, y), origin at a
    // corner, to clip coordinates (2x/w - 1, 2y/h - 1).
    void setCompSize(int width, int height);
    void setCompDuration(unsigned long frames, bool adjustLayers);
    // With adjustLayers, layers with time extension first grow or shrink by the same delta.
    void setCompDuration(const TimeUnit& duration, bool adjustLayers);
    double duration() const { return mCompDuration.seconds(); }
    // The own rate, or (own rate 0) the render manager's; 0 when that is 0 too.
    double frameRate() const;
    const std::string& name() const { return mCompName; }
    bool isMainComp() const { return mCompKind == 1; }

    void markContentDirty(bool dirty) { mContentDirty = dirty; }
    // Dirty itself, or a layer with content shows a dirty composition.
    bool isContentDirty() const;
    // Layer instances one frame of this composition draws: its layers and, for each layer that
    // shows a composition, that composition's instances again (WorkLimits::kMaxLayerInstances
    // bounds them). Each composition is counted once and its count reused, so the work is linear
    // in the tree however often the compositions show each other; a layer that would show a
    // composition inside itself counts alone. Counts above cap come back as cap + 1.
    int64_t layerInstances(int64_t cap) const;
    // One frame would draw more layer instances than WorkLimits::kMaxLayerInstances allows: the
    // tree is refused where it is built.
    bool drawsTooManyLayers() const;
    // The first layer of this composition or of one it shows (at any depth) that carries more
    // than the table allows of effects (WorkLimits::kMaxLayerEffects), masks (kMaxLayerMasks),
    // text animators (kMaxTextAnimators), shape items (kMaxLayerShapeItems) or repeated copies
    // of paths (kMaxLayerRepeatCopies), with what it carries too much of in what ("more than
    // 256 effects"); null when there is none. The tree is refused where it is built, as for
    // drawsTooManyLayers.
    const RenderLayer* overloadedLayer(std::string& what) const;
    // The composition the layer shows (a precomposition layer's source), or null.
    static const RenderComp* ShownBy(const RenderLayer& layer);
    // The shape layer at which the shape items of the layers drawn at one time of this
    // composition (0 up to its duration) pass WorkLimits::kMaxTreeShapeItems; null when they
    // never do. A layer counts over its visible span, once for each time it is drawn: a nested
    // composition's layers over the times at which the layer showing it (visible then) shows
    // their spans of the nested clock (start, stretch, a time remap of one value, the source's
    // rate and offset; held to the nested composition's frames). Only enabled layers count, and
    // nested compositions only where their clock is known before drawing: the count is what
    // some frame surely draws, and what a frame really draws is counted as it is drawn
    // (RenderManager::admitShapeItems). It walks the instances: only for a tree within
    // kMaxLayerInstances.
    const RenderLayer* layerPassingTreeShapeItems() const;
    // "one frame would draw more than 30000 shape items (its layer 7 passes the count)".
    static std::string FrameShapeItemsProblem(const RenderLayer& passing);
    // The shape items of the shape layers of this composition and of those it shows, each layer
    // once however often it is shown (what the tree holds, whatever the time); more than cap
    // come back as cap + 1.
    int64_t templateShapeItems(int64_t cap) const;
    // Why the tree is too heavy to draw (drawsTooManyLayers, overloadedLayer, more shape items
    // in all than WorkLimits::kMaxTemplateShapeItems or items a reader left out past it,
    // layerPassingTreeShapeItems), for the log line of whatever refuses it; empty when it is
    // not.
    std::string weightProblem() const;
    void setBackgroundColor(const ColorT<float>& color);
    const ColorT<float>& backgroundColor() const { return mBackgroundColor; }
    // Order-independent transparency for 3D batches of two or more layers: the batch is
    // depth-peeled back to front (RenderCompPeeling.cpp). Needs OpenGL ES 3 (depth textures and
    // occlusion queries); on OpenGL ES 2 batches are drawn plainly whatever the switch says.
    void setOITBlend(bool on) { mOITBlend = on; }
    bool oitBlend() const { return mOITBlend; }
    // Makes the peeling resources when missing, swaps the read and write depth textures and,
    // with clearDepth, clears both (to the far plane) and the destination's colour texture.
    void swapOITReadAndWrite(bool clearDepth);
    // At most this many peels per batch: more overlapping surfaces at a pixel lose the nearest.
    static constexpr int kMaxDepthPeels = 20;
    // Waits of 1 ms for an occlusion query result before it is read anyway (GL then blocks).
    static constexpr int kMaxQueryWaits = 100;
    // The player keeps the finished picture while it records its preview.
    void setKeepOutputTexture(bool keep) { mKeepOutputTexture = keep; }
    // The scale at which the composition draws its content, relative to its own size at the
    // tree's resolution: below 1 while it is shown smaller than its size (a precomposition at
    // 30 % draws at 0.3125), so that its drawing costs the pixels it is shown at. Sizes of its
    // pictures (compWidth(true)) and the resolution ratio its layers draw with follow it. A
    // change releases the destination and marks the content dirty: the next update of its
    // source draws it at the new size, also for the time it was last drawn at (a second layer
    // showing it at another scale in the same frame).
    void setDrawScale(float scale);
    float drawScale() const { return mDrawScale; }
    // A size in pixels at a draw scale below 1: rounded up, at least one pixel.
    static int ScaleByDrawScale(int pixels, float scale);
    // From the next drawing on, its pictures hold only this window of its whole picture (in
    // CompWindow's pixels: counted from the top-left corner of the picture it would draw whole);
    // an empty box, or one that is the whole picture, draws it whole, as does a new draw scale.
    // compWidth(true) and compHeight(true) are then the window's size, its layers draw with
    // drawingProjection, and a layer showing it places its picture on viewRect. A window of
    // another size lets go of the pictures; any change draws it again, also for the time it was
    // last drawn at.
    void setWindow(const PixelBox& window);
    bool windowed() const { return mWindowed; }
    // The window its pictures hold; empty when not windowed.
    const PixelBox& window() const { return mWindow; }
    // The part of the composition (its units) its pictures hold: all of it unless windowed.
    RectT<float> viewRect() const;
    // The projection the layers drawn into its pictures draw with (those of the composition that
    // really draws it, up through collapsed owners): its own orthographic projection, or the
    // window's (CompWindow::Projection). Queries of where a layer lies use
    // compOrthoProjectionMatrix, which never follows the window.
    const Mat4T<float>& drawingProjection() const;
    // Whether its pictures may hold a window: none of the layers drawn into them (its own, and
    // those of the compositions collapsed into it, joining its drawing) reads or places anything
    // by the whole picture: none is 3D or an adjustment layer that works with the picture
    // (RenderAVLayer::adjustsPicture; a null does not), carries effects or layer styles, is drawn
    // through a collapsed picture of its own, or has masks of the compatible kind. Layers off
    // for the time count too: they may be drawn as track mattes.
    bool windowable() const;
    // Plain 2D layers draw straight into the accumulated picture (on by default); off, every
    // layer draws into a fresh texture over a full copy of it. The pixels are the same.
    void setCompositeInPlace(bool inPlace) { mCompositeInPlace = inPlace; }

    // The last finished picture: the final pass's output when it ran to a custom output, else
    // the accumulated texture; empty (with a warning) for a composition that never drew itself.
    std::shared_ptr<GLTexture> getOutputTexture();
    // Where the last drawn picture may hold anything but transparent pixels (picture's texels,
    // origin bottom left, as drawn), when picture is that picture and every layer drawn into it
    // said where it wrote.
    bool drawnBox(const GLTexture& picture, PixelBox& box) const;
    // With drawnBox true: the boxes within it, one for each layer's draw, outside which the
    // picture is transparent too; empty when the layers were too many to keep them.
    const std::vector<PixelBox>& drawnParts() const;
    void releaseDistTexture();
    const std::shared_ptr<GLRenderDestination>& getDestination() const { return mDestination; }
    FullScreenRenderPass* flipVerticalPass() const { return mFlipVerticalPass; }
    // The key of the source that shows this composition.
    const std::string& sourceID() const { return mSourceID; }
    void setSourceID(const std::string& id) { mSourceID = id; }
    // The first layer with that UI key, or null (also for an empty key).
    RenderLayer* getLayerByUIKey(const std::string& uiKey) const;
    // Adds the source times drawing this composition at its time needs, following nested
    // compositions.
    virtual void generateSourceTime(const TimeUnit& time, SourceTimes& needs);

    // The layer currently showing this composition (set by the composition source).
    void setCurrentOwner(RenderAVLayer* owner) { mCurrentOwner = owner; }
    RenderAVLayer* currentOwner() const { return mCurrentOwner; }
    // The composition that really draws this one: up through collapsed owners.
    RenderComp* realRenderComp() const;
    const Mat4T<float>& compOrthoProjectionMatrix() const;

    // The last camera added that is enabled and visible at the time; null when none.
    RenderCameraLayer* cameraLayerInternal(const TimeUnit& time) const;
    // The camera that draws: the current camera of realRenderComp(), else its default camera.
    RenderCameraLayer* cameraLayer();
    // Made on first use: film of the composition size, horizontal angle of view 39.6 degrees,
    // looking at the composition's centre from -focal length.
    RenderCameraLayer* getDefaultCamera();
    const std::vector<RenderCameraLayer*>& cameras() const { return mCameras; }
    RenderCameraLayer* currentCamera() const { return mCurrentCamera; }
    // Layers of kind 1, in list order.
    std::vector<RenderLightLayer*> lightLayers() const;

    // Chooses the current camera for the time (keeping the previous one when none qualifies)
    // and prepares every layer's transform at its local time; layers not visible at the time are
    // unprepared, visible layers without content are prepared.
    void prepareDataForTime(const TimeUnit& time);

    // --- Programmatic building: one layer spanning the whole composition, centred, on top of
    // the content band, owned by the composition ---
    // Null for a null source.
    RenderAVLayer* addAVLayer(AVSource* source);
    RenderNullLayer* addNull();
    // An empty shape layer; its content is built through rootShapeGroup.
    RenderShapeLayer* addShape();
    // A text layer whose Source Text is the document, at the centre in whole pixels.
    RenderTextLayer* addText(const TextDocument& document);
    // A point text of size 40 in opaque black.
    RenderTextLayer* addText(const std::string& content, const std::string& fontFile);
    // The same as box text: a box of width x height centred on the layer's origin.
    RenderTextLayer* addBoxText(const std::string& content, const std::string& fontFile, int width,
                                int height);
    // A solid source of the colour and size made through the render manager; null on a tree
    // that cannot make sources. The name is not used.
    RenderAVLayer* addSolid(const ColorT<float>& color, const std::string& name, int width,
                            int height);

    // --- Queries (RenderCompQueries.cpp). Walks into nested compositions go depth first, in
    // list order; a composition already on the walk's path is skipped with one warning. ---
    // Layers with that UI key, here and in the compositions shown here.
    void digLayersByUIKey(const std::string& uiKey, std::vector<RenderLayer*>& out);
    // Layers whose UI key begins with the prefix: here only, or digging as above.
    void getLayersWithUIKeyStartWith(const std::string& prefix,
                                     std::vector<RenderLayer*>& out) const;
    void digLayersWithUIKeyStartWith(const std::string& prefix, std::vector<RenderLayer*>& out);
    // AV layers with content visible at their composition's current time, nested ones after
    // the layer that shows their composition.
    void visibleAtCurrentTimeLayers(std::vector<RenderAVLayer*>& out);
    // Visible AV layers with content under the composition point, bottom to top, nested hits
    // after their parent (the top-most hit is the last).
    virtual void hitPoint(float x, float y, std::vector<RenderAVLayer*>& out);
    // The same for the outermost composition of path, with every hit's corners, opacity along
    // its path (depths) and path of precomposition layers.
    virtual void hitPoint(std::vector<RenderAVLayer*>& path, float x, float y,
                          std::vector<RenderAVLayer*>& hits,
                          std::vector<std::vector<Vec2T<float>>>& corners,
                          std::vector<float>& depths,
                          std::vector<std::vector<RenderAVLayer*>>& paths);
    // The user-media compositions shown in this one (through segments and plain nesting, never
    // inside a source composition), each once, with the first layer showing it.
    void digCompForDynamicSources(std::vector<DynamicSourceComp*>& comps,
                                  std::vector<RenderAVLayer*>& layers);
    // "compKey:layerId$$index:matchName..." of the stream that names lead to from the layer's
    // root group; compKey is the layer's composition name without its first prefix characters.
    // "" when a name leads nowhere.
    std::string getStreamPath(const std::string& prefix, RenderLayer* layer,
                              const std::vector<std::string>& names) const;
    // Every range (seconds of the window's clock) in which a source of this composition or of
    // the compositions it shows is visible, by source key. Only the window's start, end and
    // sourceOffset are read; parentLayer is the layer showing this composition, if any.
    void sourceTimeRange(std::map<std::string, std::vector<TimeData>>& ranges,
                         const TimeData& window, RenderLayer* parentLayer);
    // New size; positions and scales of the layers follow it.
    void resetCompSize(int width, int height);
    // A new composition copying this one with nested sources shared through sourceIds (the
    // copy keeps the class of the composition it copies).
    virtual RenderComp* duplicateWithSources(std::map<std::string, std::string>& sourceIds);

    // Walks that follow nested compositions mark the compositions on their current path.
    enum WalkKind : int32_t {
        kWalkDraw = 1,
        kWalkDirty = 2,
        kWalkAnimation = 4,
        kWalkDuration = 8,
        kWalkSourceTime = 16,
        kWalkSize = 32,
        kWalkUnprepare = 64,
        kWalkCopy = 128,
        kWalkLayerTree = 256,
        kWalkQuery = 512,
    };
    // Whether a walk of that kind passes through this composition now.
    bool onWalk(WalkKind kind) const { return (mWalks & kind) != 0; }
    // Marks the walk; false (and one warning per composition) when it is marked already.
    bool enterWalk(WalkKind kind) const;
    void leaveWalk(WalkKind kind) const { mWalks &= ~kind; }

protected:
    // Calls visit(layer) for the layers of this composition and of those it shows at any depth,
    // each composition once however often it is shown (compositions may show each other in
    // cycles and many levels deep), until visit returns false; whether it went through them all.
    bool visitLayersOnce(const std::function<bool(const RenderLayer&)>& visit) const;
    // The batching walk over comp's layers (this one, or a collapsed precomposition's).
    void layersReserve(RenderComp* comp, Batch& batch, const TimeUnit& time);
    // Draws the 3D batch, then next when it is not null.
    void drawLayers(const Batch& batch, RenderLayer* next, const TimeUnit& time);
    // Draws layer (av: the same as an AV layer, or null) into the current destination, adding
    // where it wrote to mDrawnBox (or forgetting the box for a layer that cannot say).
    void drawTracked(RenderLayer* layer, RenderAVLayer* av, const TimeUnit& time);
    // Draws layer over background into the current destination with its compositor's write log
    // open: true with wrote (within the destination) where the layer says where it wrote, false
    // (drawn all the same) where it cannot say.
    bool drawLogged(RenderLayer* layer, RenderAVLayer* av,
                    const std::shared_ptr<GLTexture>& background, const TimeUnit& time,
                    PixelBox& wrote);
    // Whether this batch is depth-peeled: two or more layers, the switch on, OpenGL ES 3.
    bool shouldPeel(const Batch& batch) const;
    // Depth-peels the batch over the accumulated texture (RenderCompPeeling.cpp).
    void drawLayersPeeled(const Batch& batch, const TimeUnit& time);
    // Fits the camera's clipping planes around the batch, for depth precision.
    void fitClippingPlanes(const Batch& batch);
    // Deletes the depth textures, the copy pass and the query.
    void deletePeelingResources();
    bool shouldDrawFlipVerticalPass();
    // Deletes the renderbuffers (names back to -1).
    void deleteRenderbuffers();
    // Copies other's layers by kind; an AV layer whose source key is in sourceIds switches to
    // the mapped key.
    void copyLayers(const RenderComp& other, const std::map<std::string, std::string>* sourceIds);
    // Common layer set-up of the programmatic building.
    void placeBuiltLayer(RenderLayer* layer, const Vec3T<float>& position);
    // The layer shows a composition that a walk of that kind passes through now.
    bool reentersWalk(RenderLayer* layer, WalkKind kind) const;

    // The size of the whole picture (compWidth and compHeight without the window).
    int wholeWidth(bool scaled) const;
    int wholeHeight(bool scaled) const;
    // Lets go of the pictures, the depth and the destination; the next frame makes them again.
    void releasePictures();

    bool mKeepOutputTexture = false;
    float mDrawScale = 1.0f;
    // The window its pictures hold (setWindow), the part of it in its units and the projection
    // its layers draw with there.
    bool mWindowed = false;
    PixelBox mWindow;
    RectT<float> mWindowView;
    Mat4T<float> mWindowProjection;
    bool mCompositeInPlace = true;
    // Every pixel of mOutputTexture is opaque (known from the layers drawn so far).
    bool mOutputOpaque = false;
    // Beyond mDrawnBox mOutputTexture is transparent, while mDrawnBoxKnown; mDrawnTexture is the
    // finished picture it describes. mDrawnParts: the boxes of the layers' draws, whose union is
    // mDrawnBox, up to one past kMaxDrawnParts (more than that many are not handed out).
    static constexpr size_t kMaxDrawnParts = 8;
    std::vector<PixelBox> mDrawnParts;
    PixelBox mDrawnBox;
    bool mDrawnBoxKnown = false;
    GLuint mDrawnTexture = 0;
    bool mContentDirty = true;
    int32_t mCompKind = 0;
    double mFrameRate = kDefaultFrameRate;
    TimeUnit mCompDuration;
    std::string mCompName;
    TimeUnit mCurrentCompTime;
    Mat4T<float> mOrthoProjectionMatrix;
    RenderAVLayer* mCurrentOwner = nullptr;
    std::vector<RenderCameraLayer*> mCameras;
    RenderCameraLayer* mCurrentCamera = nullptr;
    RenderCameraLayer* mDefaultCamera = nullptr;
    ColorT<float> mBackgroundColor{1.0f, 1.0f, 1.0f, 1.0f};
    std::shared_ptr<GLRenderDestination> mDestination;
    std::shared_ptr<GLTexture> mOutputTexture;
    int32_t mDepthRenderbuffer = -1;
    int32_t mStencilRenderbuffer = -1;
    bool mSharedDepthStencil = false;
    bool mOITBlend = false;
    // Peeling: two depth textures (mOITIndex is read, the other written), the query that ends
    // the peeling when a pass draws nothing, and the pass that copies the result so far.
    GLTexture mOITDepthTextures[2];
    int32_t mOITIndex = 0;
    GLuint mOITQuery = 0;
    FullScreenRenderPass* mOITCopyPass = nullptr;
    FullScreenRenderPass* mFlipVerticalPass = nullptr;
    bool mUseFlipVerticalPass = false;
    bool mFlipVerticalPassDrawn = false;
    std::string mSourceID;
    mutable int32_t mWalks = 0;
    mutable bool mReentryReported = false;
};

}  // namespace Tolvane::Core
