// Construction, clock, cameras and queries of RenderComp. The frame loop is in
// RenderCompDrawing.cpp, copies and programmatic building in RenderCompCopy.cpp.
#include "Render/Tree/Compositions/RenderComp.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Render/Common/WorkLimits.h"
#include "Render/GPU/FullScreenRenderPass.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/SourceManager.h"
#include "Render/Tree/Compositions/CompWindow.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Compositions/RenderSettings.h"
#include "Render/Tree/Layers/LayerLinkWalk.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderCameraLayer.h"
#include "Render/Tree/Layers/RenderLightLayer.h"
#include "Render/Tree/Layers/RenderShapeLayer.h"
#include "Render/Tree/Layers/RenderTextLayer.h"
#include "Render/Tree/Layers/TransformManager.h"
#include "Render/Tree/Masks/MaskGroup.h"

namespace Tolvane::Core {

namespace {

// Marks a walk on a composition for the scope; entered() is false when the composition is on
// the walk's path already.
class WalkScope {
public:
    // The mark is set while the members are initialised, so callers must test entered() before
    // they go deeper.
    WalkScope(const RenderComp* comp, RenderComp::WalkKind kind)
        : mComp(comp), mKind(kind), mEntered(comp->enterWalk(kind)) {}
    ~WalkScope() {
        // A scope that was refused leaves the mark alone: it belongs to the outer scope, and
        // clearing it here would open the way for endless recursion.
        if (mEntered) mComp->leaveWalk(mKind);
    }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;
    bool entered() const { return mEntered; }

private:
    const RenderComp* mComp;
    RenderComp::WalkKind mKind;
    bool mEntered;
};

}  // namespace

RenderComp::RenderComp(RenderComp* parent, const std::string& name, bool flip,
                       unsigned int outputTexture, int outputFramebuffer)
    : RenderLayer(parent, kKindComposition),
      mCompKind(1),
      mCompName(name),
      mUseFlipVerticalPass(true) {
    // Held as a raw pointer and deleted in the destructor. The constructors without a flip pass
    // register with the manager instead, which the two that make one do not do.
    mFlipVerticalPass = new FullScreenRenderPass(this, flip, outputTexture, outputFramebuffer);
}

RenderComp::RenderComp(RenderComp* parent, bool flip, int width, int height, unsigned long frames,
                       const std::string& name, unsigned int outputTexture, int outputFramebuffer)
    : RenderLayer(parent, kKindComposition),
      mCompKind(1),
      mCompName(name),
      mUseFlipVerticalPass(true) {
    setCompSize(width, height);
    setCompDuration(TimeUnit(static_cast<int64_t>(frames), kDefaultFrameRate), false);
    mFlipVerticalPass = new FullScreenRenderPass(this, flip, outputTexture, outputFramebuffer);
}

RenderComp::RenderComp(RenderComp* parent, const std::string& name)
    : RenderLayer(parent, kKindComposition), mCompName(name) {
    // A composition built without a manager above it is simply not registered.
    if (RenderManager* root = manager()) root->addComp(this);
}

RenderComp::RenderComp(RenderComp* parent, int width, int height, unsigned long frames,
                       const std::string& name)
    : RenderComp(parent, name) {
    setCompSize(width, height);
    setCompDuration(TimeUnit(static_cast<int64_t>(frames), kDefaultFrameRate), false);
}

// Deletes what the composition made itself: the default camera and the flip pass. The cameras in
// mCameras are layers, so only the pointers to them are dropped here.
RenderComp::~RenderComp() {
    deleteRenderbuffers();
    deletePeelingResources();
    mOutputTexture.reset();
    mDestination.reset();
    delete mDefaultCamera;
    mDefaultCamera = nullptr;
    mCurrentCamera = nullptr;
    mCameras.clear();
    if (mFlipVerticalPass != nullptr) mFlipVerticalPass->unprepare();
    delete mFlipVerticalPass;
    mFlipVerticalPass = nullptr;
}

// mWalks holds one bit for each kind of walk, so a size query may run inside an animation query on
// the same composition, while a second walk of the same kind is refused. A true result must be
// paired with leaveWalk, which WalkScope does; the warning is given once per composition.
bool RenderComp::enterWalk(WalkKind kind) const {
    if ((mWalks & kind) != 0) {
        if (!mReentryReported) {
            mReentryReported = true;
            ZELogWarn(
                "Composition %s is shown inside itself; the layer that shows it again is skipped",
                mCompName.c_str());
        }
        return false;
    }
    mWalks |= kind;
    return true;
}

// Tells a caller to skip a layer whose composition is already on the path of this walk. Layers
// that show no composition give false.
bool RenderComp::reentersWalk(RenderLayer* layer, WalkKind kind) const {
    auto* av = dynamic_cast<RenderAVLayer*>(layer);
    AVSource* source = av != nullptr ? av->boundSource() : nullptr;
    RenderComp* shown = source != nullptr ? source->sourceComp() : nullptr;
    if (shown == nullptr || !shown->onWalk(kind)) return false;
    // The mark is set already, so this call is refused and changes nothing but the report.
    shown->enterWalk(kind);  // reports once
    return true;
}

namespace {

// Memoised instance count of LayerInstances; comps on the current path map to -1.
int64_t countInstances(const RenderComp* comp, int64_t cap,
                       std::unordered_map<const RenderComp*, int64_t>& counted) {
    // Each composition is counted once however often it is shown, so a chain in which each one
    // shows the next twice does not double the work at every level. The -1 of a composition still
    // on the path counts as 0, which ends a cycle.
    const auto known = counted.find(comp);
    if (known != counted.end()) return std::max<int64_t>(known->second, 0);
    counted[comp] = -1;
    int64_t total = 0;
    for (RenderLayer* layer : comp->layers()) {
        total += 1;
        const RenderComp* shown = RenderComp::ShownBy(*layer);
        // If a composition has two layers that both show one with 3 layers, the total is 2 + 3 + 3
        // = 8.
        if (shown != nullptr) total += countInstances(shown, cap, counted);
        if (total > cap) break;
    }
    // Any count past the cap becomes cap + 1, so sums stay small at every level and the caller can
    // still tell that the cap was passed.
    total = std::min(total, cap + 1);
    counted[comp] = total;
    return total;
}

}  // namespace

// The result is exact up to cap; cap + 1 means "more than cap", not a count. Compare it with >
// cap, as drawsTooManyLayers does.
int64_t RenderComp::layerInstances(int64_t cap) const {
    std::unordered_map<const RenderComp*, int64_t> counted;
    return countInstances(this, cap, counted);
}

bool RenderComp::drawsTooManyLayers() const {
    return layerInstances(WorkLimits::kMaxLayerInstances) > WorkLimits::kMaxLayerInstances;
}

const RenderComp* RenderComp::ShownBy(const RenderLayer& layer) {
    auto* av = dynamic_cast<const RenderAVLayer*>(&layer);
    AVSource* source = av != nullptr ? av->boundSource() : nullptr;
    return source != nullptr ? source->sourceComp() : nullptr;
}

// Visits the layers of this composition and of those nested in it, a layer before the layers of
// the composition it shows. The walk ends with false as soon as visit returns false, and gives
// true when it has run through.
bool RenderComp::visitLayersOnce(const std::function<bool(const RenderLayer&)>& visit) const {
    // An explicit stack: compositions may nest many levels deep.
    std::vector<const RenderComp*> pending{this};
    // Starting with this in the set keeps a composition that contains itself from being queued
    // again.
    std::unordered_set<const RenderComp*> seen{this};
    while (!pending.empty()) {
        const RenderComp* comp = pending.back();
        pending.pop_back();
        for (const RenderLayer* layer : comp->layers()) {
            if (!visit(*layer)) return false;
            const RenderComp* shown = ShownBy(*layer);
            // insert reports whether the composition is new, so one shown by several layers has
            // its own layers visited a single time.
            if (shown != nullptr && seen.insert(shown).second) pending.push_back(shown);
        }
    }
    return true;
}

namespace {

// What the layer carries more of than the table allows ("more than 256 effects"); empty when
// nothing.
std::string overload(const RenderLayer& layer) {
    // Builds the text from the bound itself, so the message follows when a limit changes. The
    // checks below run in a fixed order and the first one that fails is the one reported.
    auto over = [](int64_t bound, const char* what) {
        return "more than " + std::to_string(bound) + " " + what;
    };
    // Every effect is a pass over its layer's picture on every frame.
    if (layer.carriesTooManyEffects()) return over(WorkLimits::kMaxLayerEffects, "effects");
    auto* av = dynamic_cast<const RenderAVLayer*>(&layer);
    if (av != nullptr && av->maskGroup() && av->maskGroup()->carriesTooManyMasks())
        return over(WorkLimits::kMaxLayerMasks, "masks");
    auto* text = dynamic_cast<const RenderTextLayer*>(&layer);
    if (text != nullptr && text->carriesTooManyAnimators())
        return over(WorkLimits::kMaxTextAnimators, "text animators");
    auto* shape = dynamic_cast<const RenderShapeLayer*>(&layer);
    if (shape != nullptr && shape->carriesTooManyShapeItems())
        return over(WorkLimits::kMaxLayerShapeItems, "shape items");
    // Nested repeaters multiply their copies; each copy is meshed and painted every frame.
    if (shape != nullptr && shape->repeatsTooManyCopies()) {
        return "repeaters that make " + over(WorkLimits::kMaxLayerRepeatCopies, "copies of paths") +
               " (nested repeaters multiply their copies)";
    }
    return {};
}

}  // namespace

// The text in what is meaningful only when a layer is returned: visit writes it anew for each
// layer, and it is left untouched when there is no layer to visit.
const RenderLayer* RenderComp::overloadedLayer(std::string& what) const {
    const RenderLayer* found = nullptr;
    visitLayersOnce([&](const RenderLayer& layer) {
        what = overload(layer);
        if (what.empty()) return true;
        found = &layer;
        return false;
    });
    return found;
}

// Returns the first problem found, or an empty string when there is none. The order matters: the
// count of layer instances is checked first because the last check walks over those instances.
std::string RenderComp::weightProblem() const {
    // Compositions that show each other several times multiply the work of every walk over the
    // tree.
    if (drawsTooManyLayers()) {
        return "one frame would draw more than " + std::to_string(WorkLimits::kMaxLayerInstances) +
               " layers (compositions shown inside each other multiply them)";
    }
    std::string what;
    if (const RenderLayer* layer = overloadedLayer(what)) {
        return "its layer " + layer->layerID() + " carries " + what;
    }
    // Every item costs the tree its memory, whatever its time; readers build no items past the
    // bound, and a tree they left items out of is refused as well.
    const RenderManager* root = manager();
    // The bound is also handed to the count as its cap, so the test asks only whether it was
    // passed.
    if (templateShapeItems(WorkLimits::kMaxTemplateShapeItems) >
            WorkLimits::kMaxTemplateShapeItems ||
        (root != nullptr && root->shapeItemsLeftOut())) {
        return "its shape layers carry more than " +
               std::to_string(WorkLimits::kMaxTemplateShapeItems) + " shape items in all";
    }
    // Within the layer bound, so the walk over the instances is short.
    if (const RenderLayer* layer = layerPassingTreeShapeItems()) {
        return FrameShapeItemsProblem(*layer);
    }
    return {};
}

// --- Size ---

int RenderComp::width(bool scaled) const {
    // A collapsed layer draws its composition straight into the outer one, so the outer size
    // counts. The call repeats outwards: 100 wide, collapsed in a composition 360 wide that is
    // itself not collapsed, gives 360.
    if (mCurrentOwner != nullptr && static_cast<const RenderLayer*>(mCurrentOwner)->isCollapse()) {
        RenderComp* outer = static_cast<const RenderLayer*>(mCurrentOwner)->parentComp();
        // If compositions show each other in a ring, the second entry is refused and the
        // composition's own size ends the recursion.
        WalkScope walk(this, kWalkSize);
        if (walk.entered() && outer != nullptr && outer != this) return outer->width(scaled);
    }
    return compWidth(scaled);
}

int RenderComp::height(bool scaled) const {
    if (mCurrentOwner != nullptr && static_cast<const RenderLayer*>(mCurrentOwner)->isCollapse()) {
        RenderComp* outer = static_cast<const RenderLayer*>(mCurrentOwner)->parentComp();
        WalkScope walk(this, kWalkSize);
        if (walk.entered() && outer != nullptr && outer != this) return outer->height(scaled);
    }
    return compHeight(scaled);
}

int RenderComp::compWidth(bool scaled) const {
    // The window affects only the size in drawn pixels. With scaled false the declared size is
    // given even while a window is set, and layout relies on that size in units.
    return scaled && mWindowed ? mWindow.width : wholeWidth(scaled);
}

int RenderComp::compHeight(bool scaled) const {
    return scaled && mWindowed ? mWindow.height : wholeHeight(scaled);
}

int RenderComp::wholeWidth(bool scaled) const {
    // At full scale the base class does the conversion. Below it, the resolution ratio is applied
    // to the declared size first and the draw scale to its result, so the rounding up happens
    // last.
    if (!scaled || mDrawScale >= 1.0f) return RenderPass::width(scaled);
    std::shared_ptr<RenderSettings> settings = renderSettings();
    const int own = RenderPass::width(false);
    return ScaleByDrawScale(settings ? settings->convertByResolutionRatio(own) : own, mDrawScale);
}

int RenderComp::wholeHeight(bool scaled) const {
    if (!scaled || mDrawScale >= 1.0f) return RenderPass::height(scaled);
    std::shared_ptr<RenderSettings> settings = renderSettings();
    const int own = RenderPass::height(false);
    return ScaleByDrawScale(settings ? settings->convertByResolutionRatio(own) : own, mDrawScale);
}

int RenderComp::wholeDrawnWidth() const { return mWindowed ? wholeWidth(true) : compWidth(true); }

int RenderComp::wholeDrawnHeight() const {
    return mWindowed ? wholeHeight(true) : compHeight(true);
}

// 101 pixels at 0.5 give ceil(50.49) = 51. The result is at least 1, so even a tiny scale leaves a
// picture that can be allocated.
int RenderComp::ScaleByDrawScale(int pixels, float scale) {
    if (scale >= 1.0f) return pixels;
    // A hundredth of a pixel of rounding noise does not add a row.
    return std::max(1, static_cast<int>(std::ceil(static_cast<float>(pixels) * scale - 0.01f)));
}

void RenderComp::setDrawScale(float scale) {
    // Written as a negated comparison so that NaN, like zero, negative and too large scales, falls
    // back to 1.
    if (!(scale > 0.0f) || scale > 1.0f) scale = 1.0f;
    // Without this return, setting the same scale on every frame would throw the pictures away
    // each time.
    if (scale == mDrawScale) return;
    mDrawScale = scale;
    // A window counts pixels of the old scale.
    mWindowed = false;
    // Pictures, depth and destination of the old size go; prepareForFrame makes new ones. The
    // picture is gone, so the composition is drawn again even for the time it was last drawn
    // at: another layer may show it at another scale in the same frame.
    releasePictures();
}

void RenderComp::releasePictures() {
    deleteRenderbuffers();
    deletePeelingResources();
    mOutputTexture.reset();
    mDestination.reset();
    mContentDirty = true;
}

// Accepts a window only if it is not empty, lies inside the whole picture and differs from it;
// otherwise the composition is drawn whole. Call it after setDrawScale and setCompSize, since both
// drop the window and change the pixels it is measured in.
void RenderComp::setWindow(const PixelBox& window) {
    const int wholeW = wholeWidth(true);
    const int wholeH = wholeHeight(true);
    const PixelBox whole = PixelBox::Whole(wholeW, wholeH);
    const bool windowed = !window.empty() && window != whole && whole.contains(window);
    // An unchanged window keeps the picture and does not mark it dirty, so a still layer costs no
    // new drawing.
    if (windowed == mWindowed && (!windowed || window == mWindow)) return;
    // The old pixel size must be read before mWindowed and mWindow change, because compWidth and
    // compHeight depend on them.
    const int oldW = compWidth(true);
    const int oldH = compHeight(true);
    mWindowed = windowed;
    mWindow = windowed ? window : PixelBox{};
    if (windowed) {
        const Vec2T<float> size(static_cast<float>(compWidth(false)),
                                static_cast<float>(compHeight(false)));
        // Pixels become units here: for 2000 units drawn as 1000 pixels, a window at x = 100 and
        // 48 wide covers the units from 200 to 296.
        mWindowView = CompWindow::Units(window, size, Vec2i(wholeW, wholeH));
        mWindowProjection = CompWindow::Projection(mWindowView);
    }
    // Pictures of the same size are kept: only what they hold moves. Either way the picture is
    // drawn again, also for the time it was last drawn at.
    if (compWidth(true) != oldW || compHeight(true) != oldH) {
        releasePictures();
    } else {
        mContentDirty = true;
    }
}

RectT<float> RenderComp::viewRect() const {
    if (mWindowed) return mWindowView;
    return RectT<float>(0.0f, 0.0f, static_cast<float>(compWidth(false)),
                        static_cast<float>(compHeight(false)));
}

// Layers of a collapsed composition are drawn into the picture of the outermost one they join, so
// its window and projection apply. The reference points at a member and its values change with the
// next setWindow or setCompSize there.
const Mat4T<float>& RenderComp::drawingProjection() const {
    const RenderComp* real = realRenderComp();
    return real->mWindowed ? real->mWindowProjection : real->mOrthoProjectionMatrix;
}

// Says whether a part of the picture can be drawn by itself. Layers that may depend on more than
// their own pixels, such as 3D layers, effects, adjustments, layer styles and compatible masks,
// make the answer false.
bool RenderComp::windowable() const {
    WalkScope walk(this, kWalkQuery);
    // When in a ring, false is the careful answer: the composition is then drawn whole.
    if (!walk.entered()) return false;
    const RenderLayer* before = nullptr;
    for (RenderLayer* layer : mLayers) {
        auto* av = dynamic_cast<RenderAVLayer*>(layer);
        // A null, or an adjustment layer with no effect to apply, leaves the picture alone.
        const bool adjusts =
            layer->isAdjustmentLayer() && (av == nullptr || av->adjustsPicture(before));
        // Advanced ahead of the continue statements below, so that adjustsPicture gets the layer
        // directly before it whatever kind that layer is.
        before = layer;
        if (layer->is3D() || adjusts || layer->numValidEffects() > 0 || layer->shouldCollapse())
            return false;
        if (av == nullptr) continue;
        if (av->numValidLayerStyle() > 0 || (av->hasMask() && av->maskGroup()->isCompatible()))
            return false;
        // A nested composition that is not collapsed has a picture of its own, so what it contains
        // does not restrict this one. Only collapsed ones are followed further.
        if (!av->isCollapse() || !av->isCompositeLayer()) continue;
        // A collapsed precomposition's layers join this drawing, unless it is drawn through a
        // picture of its own.
        if (av->break3DDepthTest()) return false;
        AVSource* source = av->boundSource();
        const RenderComp* nested = source != nullptr ? source->sourceComp() : nullptr;
        if (nested != nullptr && !nested->windowable()) return false;
    }
    return true;
}

void RenderComp::setCompSize(int width, int height) {
    setSize(width, height);
    // A window counts pixels of the old size, so it is dropped and has to be set again.
    mWindowed = false;
    mOrthoProjectionMatrix = CompWindow::Projection(
        RectT<float>(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)));
}

// --- Queries ---

bool RenderComp::hasAnimation() {
    // A composition met again answers false; the walk already under way on it still looks at its
    // remaining layers, so no animation is lost.
    WalkScope walk(this, kWalkAnimation);
    if (!walk.entered()) return false;
    for (RenderLayer* layer : layers()) {
        if (reentersWalk(layer, kWalkAnimation)) continue;
        if (layer->hasAnimation()) return true;
    }
    return false;
}

// True when this composition or one nested at any depth has changed. The own flag is tested first,
// which spares the walk; nothing is cleared here.
bool RenderComp::isContentDirty() const {
    if (mContentDirty) return true;
    WalkScope walk(this, kWalkDirty);
    if (!walk.entered()) return false;
    for (RenderLayer* layer : mLayers) {
        // Layers without content have no nested picture to ask about, and a composition already on
        // the walk is being checked further up.
        if (!layer->hasContent() || reentersWalk(layer, kWalkDirty)) continue;
        auto* av = dynamic_cast<RenderAVLayer*>(layer);
        AVSource* source = av != nullptr ? av->boundSource() : nullptr;
        RenderComp* shown = source != nullptr ? source->sourceComp() : nullptr;
        if (shown != nullptr && shown->isContentDirty()) return true;
    }
    return false;
}

void RenderComp::setBackgroundColor(const ColorT<float>& color) {
    mBackgroundColor = color;
    if (mFlipVerticalPass != nullptr) mFlipVerticalPass->setBackgroundColor(color);
}

RenderLayer* RenderComp::getLayerByUIKey(const std::string& uiKey) const {
    if (uiKey.empty()) return nullptr;
    // If several layers share a key, the first in layer order is returned.
    for (RenderLayer* layer : mLayers) {
        if (layer->uiKey() == uiKey) return layer;
    }
    return nullptr;
}

void RenderComp::generateSourceTime(const TimeUnit& time, SourceTimes& needs) {
    WalkScope walk(this, kWalkSourceTime);
    if (!walk.entered()) return;
    // One set serves all layers of this call, and a new call starts with an empty one. Disabled
    // layers and those not visible at the time never reach it, so they add no needs.
    std::set<std::string> visited;
    for (RenderLayer* layer : layers()) {
        if (!layer->enabled() || !layer->visibleAt(time) || reentersWalk(layer, kWalkSourceTime))
            continue;
        if (auto* av = dynamic_cast<RenderAVLayer*>(layer))
            av->generateSourceTime(time, needs, visited);
    }
}

TimeUnit RenderComp::currentLocalTime() const { return mCurrentCompTime; }

// --- Layers and cameras ---

void RenderComp::layerAdded(RenderLayer* layer) {
    layer->setParentComp(this);
    mContentDirty = true;
    // Cameras are also kept in a list of their own, in the order added, which cameraLayerInternal
    // relies on. The layer kind is what permits the static cast.
    if (layer->layerKind() == kKindCamera)
        mCameras.push_back(static_cast<RenderCameraLayer*>(layer));
}

void RenderComp::layerRemoved(RenderLayer* layer) {
    mContentDirty = true;
    if (layer->layerKind() != kKindCamera) return;
    // The camera is looked up by its layer ID. Only the list entry is erased; the layer itself is
    // not deleted here.
    auto it = std::find_if(mCameras.begin(), mCameras.end(), [layer](RenderCameraLayer* camera) {
        return static_cast<RenderLayer*>(camera)->layerID() == layer->layerID();
    });
    if (it != mCameras.end()) mCameras.erase(it);
    // A camera that left the list may be deleted by its new owner: never draw with it again.
    if (static_cast<RenderLayer*>(mCurrentCamera) == layer) mCurrentCamera = nullptr;
}

// Follows the owners outwards for as long as each one is collapsed, and returns the composition
// whose picture is really drawn into. If C is collapsed in B and B is collapsed in A, C gives A;
// if B is not collapsed, C gives B.
RenderComp* RenderComp::realRenderComp() const {
    const RenderComp* comp = this;
    LayerLinkWalk walk;
    walk.enter(comp);
    while (comp->mCurrentOwner != nullptr) {
        const RenderLayer* owner = comp->mCurrentOwner;
        if (!owner->isCollapse() || owner->parentComp() == nullptr) break;
        const RenderComp* outer = owner->parentComp();
        // In a ring of collapsed compositions the search stops at the last one reached before it
        // would repeat.
        if (walk.passed(outer) || !walk.enter(outer)) {
            ZELogWarn("Composition %s is shown inside itself; drawn as its own", mCompName.c_str());
            break;
        }
        comp = outer;
    }
    return const_cast<RenderComp*>(comp);
}

const Mat4T<float>& RenderComp::compOrthoProjectionMatrix() const {
    return realRenderComp()->mOrthoProjectionMatrix;
}

RenderCameraLayer* RenderComp::cameraLayerInternal(const TimeUnit& time) const {
    // Searched from the back, so of several enabled cameras visible at the time the one added last
    // wins.
    for (auto it = mCameras.rbegin(); it != mCameras.rend(); ++it) {
        RenderLayer* camera = *it;
        if (camera != nullptr && camera->enabled() && camera->visibleAt(time)) return *it;
    }
    return nullptr;
}

// Asks the composition really drawn into, so that the layers of a collapsed one are seen through
// the same camera as those around them. The default camera is made only when no current one is
// set.
RenderCameraLayer* RenderComp::cameraLayer() {
    RenderComp* comp = realRenderComp();
    return comp->mCurrentCamera != nullptr ? comp->mCurrentCamera : comp->getDefaultCamera();
}

RenderCameraLayer* RenderComp::getDefaultCamera() {
    if (mDefaultCamera != nullptr) return mDefaultCamera;
    const int w = compWidth(false);
    const int h = compHeight(false);
    mDefaultCamera = new RenderCameraLayer(this);
    mDefaultCamera->setFilmSize(w, h, false);
    const float tangent = std::tan(kDefaultCameraHalfAngle * 0.017453292f);
    // Half the width divided by the tangent of the half angle is the distance at which the width
    // exactly fills the view; with a half angle of 45 degrees it would be w / 2. The factor above
    // turns degrees into radians.
    const float focal = static_cast<float>(w) * 0.5f / tangent;
    mDefaultCamera->setFocalLength(focal, true);
    // Both points lie on the axis through the centre, one focal length apart, so the plane z = 0
    // appears at its own size.
    mDefaultCamera->setTransform(Vec3T<float>(w / 2.0f, h / 2.0f, 0.0f),
                                 Vec3T<float>(w / 2.0f, h / 2.0f, -focal), Vec3T<float>(),
                                 Vec3T<float>(1.0f, 1.0f, 1.0f));
    return mDefaultCamera;
}

// Lists the lights in layer order, including those that are disabled or not visible at the current
// time; callers have to filter.
std::vector<RenderLightLayer*> RenderComp::lightLayers() const {
    std::vector<RenderLightLayer*> lights;
    for (RenderLayer* layer : mLayers) {
        if (layer->layerKind() == kKindLight)
            lights.push_back(static_cast<RenderLightLayer*>(layer));
    }
    return lights;
}

void RenderComp::prepareDataForTime(const TimeUnit& time) {
    if (RenderCameraLayer* camera = cameraLayerInternal(time)) mCurrentCamera = camera;
    for (RenderLayer* layer : layers()) {
        // Transforms are prepared for all layers, visible or not, each at its own local time and
        // before the layer itself is prepared.
        layer->transformManager()->prepareForTime(layer->currentLocalTime());
        if (!layer->visibleAt(time)) {
            layer->unprepare();
        } else if (!layer->hasContent()) {
            // Only layers without content are prepared here, while any layer outside its time span
            // is released above.
            layer->prepareForFrame(time);
        }
    }
}

// --- Clock ---

void RenderComp::setFrameRate(double fps) {
    mFrameRate = fps;
    // The length in seconds is kept and only its frame count changes: 2 seconds are 60 frames at
    // 30 fps and 120 at 60 fps. The current time is treated the same way.
    mCompDuration.setTime(mCompDuration.seconds(), static_cast<float>(fps));
    mCurrentCompTime.setTime(mCurrentCompTime.seconds(), static_cast<float>(fps));
    RenderManager* root = manager();
    if (root != nullptr && root->sourceManager() != nullptr) root->sourceManager()->timeChanged();
}

// Returns true if the time lies within the composition. Otherwise the clock is still set, to the
// first or the last frame, so the caller can draw either way.
bool RenderComp::setCurrentCompTime(const TimeUnit& time) {
    const double fps = frameRate();
    if (time.seconds() < 0.0) {
        mCurrentCompTime = TimeUnit(static_cast<int64_t>(0), fps);
        return false;
    }
    const int64_t frames = durationFrame();
    // Compared as unsigned, so a negative frame number turns huge and fails too. With 60 frames,
    // frame 59 is accepted, while frame 60 is set back to 59 and gives false.
    if (static_cast<uint64_t>(time.frame(false)) < static_cast<uint64_t>(frames)) {
        mCurrentCompTime = TimeUnit(time.seconds(), fps);
        return true;
    }
    // The last frame; a composition without frames shows its frame 0.
    mCurrentCompTime = TimeUnit(std::max<int64_t>(frames - 1, 0), fps);
    return false;
}

int64_t RenderComp::durationFrame() const { return mCompDuration.frame(true); }

void RenderComp::setCompDuration(unsigned long frames, bool adjustLayers) {
    setCompDuration(TimeUnit(static_cast<int64_t>(frames), mFrameRate), adjustLayers);
}

// With adjustLayers, layers that carry time extend data follow the change in length, and so may
// the compositions they show. The own duration is set in any case, also when the walk is refused.
void RenderComp::setCompDuration(const TimeUnit& duration, bool adjustLayers) {
    WalkScope walk(this, kWalkDuration);
    if (adjustLayers && walk.entered()) {
        // Taken from the old duration, which is why mCompDuration is assigned only at the end.
        const double delta = duration.seconds() - mCompDuration.seconds();
        for (RenderLayer* layer : layers()) {
            if (!layer->timeExtendData()) continue;
            const double length = layer->layerDuration().seconds();
            // The change this layer's nested composition follows. A reversed layer's shift
            // stays with that layer: the layers after it still follow the composition's delta.
            double layerDelta = delta;
            if (layer->stretch() > 0.0) {
                // Going from 5 to 8 seconds, a layer of 4 seconds becomes 7 long. Going from 8 to
                // 2 it would become -2 and is held at 0.
                layer->setLayerDuration(TimeUnit(std::max(0.0, length + delta), mFrameRate));
            } else {
                // A reversed layer runs from its in point backwards; it is moved instead.
                const double shift = length - delta < 0.0 ? delta : 0.0;
                layer->setLayerStartTime(
                    TimeUnit(layer->layerStartTime().seconds() + shift, mFrameRate));
                layer->setLayerInPoint(
                    TimeUnit(layer->layerInPoint().seconds() + shift, mFrameRate));
                layer->setLayerDuration(TimeUnit(std::min(length - shift, 0.0), mFrameRate));
                layerDelta = shift;
            }
            const LayerTimeExtendData& extend = *layer->timeExtendData();
            // The nested composition changes along with the layer only in mode kModeNone or with
            // separation set; otherwise it keeps its length.
            if (!layer->hasContent() ||
                !(extend.mode == LayerTimeExtendData::kModeNone || extend.separation)) {
                continue;
            }
            auto* av = dynamic_cast<RenderAVLayer*>(layer);
            AVSource* source = av != nullptr ? av->boundSource() : nullptr;
            RenderComp* nested = source != nullptr && source->sourceType() == kAVSourceTypeComp
                                     ? source->sourceComp()
                                     : nullptr;
            if (nested == nullptr || reentersWalk(layer, kWalkDuration)) continue;
            // The change is added to the nested composition's own length at its own rate, and
            // passes on to its layers in turn. A result below zero is raised to 0 by the last line
            // of that call.
            nested->setCompDuration(TimeUnit(nested->duration() + layerDelta, nested->frameRate()),
                                    true);
        }
    }
    mCompDuration = TimeUnit(std::max(duration.seconds(), 0.0), mFrameRate);
}

double RenderComp::frameRate() const {
    // A rate of 0 means none was set, and the root's rate is used. The root itself, or a
    // composition without a manager, gives 0, so callers must be ready for that.
    if (mFrameRate != 0.0) return mFrameRate;
    const RenderComp* root = manager();
    return root != nullptr && root != this ? root->mFrameRate : 0.0;
}

}  // namespace Tolvane::Core
