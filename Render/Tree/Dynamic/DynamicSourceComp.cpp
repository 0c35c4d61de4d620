/*
 * Shows one user file inside a composition and avoids redrawing it while nothing changes.
 * setNewSourceFile picks the layer that takes the file, has makeSource register a source with the
 * render manager, binds it by id and, for most fill types, lets fitLayer scale and centre it. The
 * blurred fill types add a second layer on the same source, remembered in mBlurLayer and removed
 * when the next file arrives. draw relies on the flags that setNewSourceFile resets, so a new file
 * is drawn at least once.
 */
#include "Render/Tree/Dynamic/DynamicSourceComp.h"

#include <algorithm>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Unique.h"
#include "Render/Import/Model/Config.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVSource.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/ContentLayerEffect.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/RenderEffect.h"
#include "Render/Tree/RenderEffectManager.h"

namespace Tolvane::Core {

namespace {

// The blur the cover layer draws through, and its size parameter.
constexpr const char* kBlurMatchName = "ZE_Gaussian_Blur";
constexpr const char* kBlurScaleKey = "ZE_Gaussian_Blur-0001";

RenderAVLayer* withContent(RenderLayer* layer) {
    auto* av = dynamic_cast<RenderAVLayer*>(layer);
    return av != nullptr && av->hasContent() ? av : nullptr;
}

// A custom source counts as changing whatever its file type, which keeps draw from reusing an old
// frame of it.
bool changesOverTime(const AVSource& source) {
    return source.fileType() == kAVFileTypeVideo || source.fileType() == kAVFileTypeGif ||
           source.sourceType() == kAVSourceTypeCustom;
}

}  // namespace

DynamicSourceComp::DynamicSourceComp(RenderComp* parent, const std::string& name)
    : DynamicComp(parent, name, kDynamicElementSource) {}

DynamicSourceComp::DynamicSourceComp(RenderComp* parent, int width, int height, int frames,
                                     const std::string& name)
    : DynamicComp(parent, width, height, frames, name, kDynamicElementSource) {}

// The cover layer pointer is not carried over, because it refers to a layer of the other
// composition.
DynamicSourceComp::DynamicSourceComp(const DynamicSourceComp& other)
    : DynamicComp(other), mFillType(other.mFillType), mAnimated(other.mAnimated) {}

DynamicSourceComp::DynamicSourceComp(DynamicSourceComp* other,
                                     std::map<std::string, std::string>& sourceIds)
    : DynamicComp(other, sourceIds), mFillType(other->mFillType), mAnimated(other->mAnimated) {}

RenderComp* DynamicSourceComp::duplicateWithSources(std::map<std::string, std::string>& sourceIds) {
    return new DynamicSourceComp(this, sourceIds);
}

void DynamicSourceComp::setFillType(uint32_t type) {
    // This check needs kFillSuperFrame to stay the highest fill type; a type numbered above it
    // would be turned into kFillCover.
    if (type > kFillSuperFrame) {
        ZELogWarn("Composition %s: fill type %u is unknown; it covers the frame", name().c_str(),
                  type);
        type = kFillCover;
    }
    mFillType = type;
}

RenderAVLayer* DynamicSourceComp::getReplaceableLayer() const {
    if (mLayers.empty()) return nullptr;
    RenderLayer* source = getLayerByUIKey(kSourceImageKey);
    // A fixed layer without content does not end the search: the dynamic layer is tried next, or
    // the front layer when no layer has that key. A dynamic layer without content gives null, not
    // the front layer.
    if (source != nullptr && source->hasContent()) return withContent(source);
    RenderLayer* dynamic = getLayerByUIKey(kDynamicImageKey);
    return withContent(dynamic != nullptr ? dynamic : mLayers.front());
}

// Returns the id of the new source. An empty string means failure, and setNewSourceFile then stops
// before binding anything.
std::string DynamicSourceComp::makeSource(const ZeReplaceableAssetInfo& file) const {
    RenderManager* root = manager();
    if (root == nullptr) return std::string();
    // Searching backwards from position 0 can match only at the start, so the prefix further along
    // a path does not make it a provider key.
    if (file.path.rfind(kCustomProviderPrefix, 0) == 0) {
        Config* config = root->config();
        std::shared_ptr<BaseVideoSourceProvider> provider =
            config != nullptr ? config->getProviderByKey(file.path) : nullptr;
        if (!provider) {
            ZELogError("Composition %s: no frame provider registered as %s", name().c_str(),
                       file.path.c_str());
            return std::string();
        }
        return root->createCustomVideoProviderSource(provider, Unique::GenerateID(), 0.0);
    }
    return root->createAVFileSource(file.path, Unique::GenerateID(), 0.0, std::string(), true);
}

// Targets are tried in this order: the fixed layer, the dynamic layer, a new layer if the
// composition is empty, the super frame's content layer for that fill type, then the front layer.
// The path is recorded before any step that can fail, so it stays set even when null is returned.
RenderAVLayer* DynamicSourceComp::setNewSourceFile(const ZeReplaceableAssetInfo& file,
                                                   const TimeUnit& start) {
    mSourceFile = file.path;
    mDrawnOnce = false;
    mAnimated = false;
    RenderManager* root = manager();
    if (root == nullptr) return nullptr;
    // The cover made for the previous file goes first, so that it is never taken for the target.
    removeBlurredBackground();

    // A layer that takes the file as it stands.
    if (auto* fixed = dynamic_cast<RenderAVLayer*>(getLayerByUIKey(kSourceImageKey))) {
        const std::string id = makeSource(file);
        if (id.empty()) return nullptr;
        fixed->setSourceID(id, true);
        if (AVSource* source = fixed->boundSource()) {
            source->setSourceExtraAttribute(file);
            mAnimated = changesOverTime(*source);
        }
        // Returning here skips fitLayer, so the layer keeps its own start, position and scale, and
        // no blurred cover is made.
        return fixed;
    }

    RenderLayer* target = getLayerByUIKey(kDynamicImageKey);
    if (target == nullptr && mLayers.empty()) {
        const double fps = frameRate();
        // The new layer spans the whole composition, from frame 0 for its full duration;
        // contentIsStill would refuse to reuse the drawing of a shorter one.
        auto* made = new RenderAVLayer(this);
        made->setLayerStartTime(TimeUnit(static_cast<int64_t>(0), fps));
        made->setLayerInPoint(TimeUnit(static_cast<int64_t>(0), fps));
        made->setLayerDuration(TimeUnit(durationFrame(), fps));
        addLayer(made, false, GroupContent);
        target = made;
    } else if (target == nullptr && mFillType == kFillSuperFrame) {
        target = superFrameContentLayer();
        if (target == nullptr) {
            ZELogError("Illegal source comp! Replace File:%s", file.path.c_str());
            return nullptr;
        }
    } else if (target == nullptr) {
        target = mLayers.front();
    }
    auto* layer = dynamic_cast<RenderAVLayer*>(target);
    if (layer == nullptr) return nullptr;

    const std::string id = makeSource(file);
    if (id.empty()) return nullptr;
    layer->setSourceID(id, true);
    AVSource* source = layer->boundSource();
    if (source == nullptr) return nullptr;
    source->setSourceExtraAttribute(file);
    mAnimated = changesOverTime(*source);
    // The content layer of a super frame keeps its own timing and transform, so it is not fitted.
    if (mFillType == kFillSuperFrame) return layer;
    if (!source->isValid()) {
        ZELogError("Composition %s: %s cannot be read", name().c_str(), file.path.c_str());
        return nullptr;
    }
    fitLayer(*layer, *source, start);
    return layer;
}

RenderLayer* DynamicSourceComp::superFrameContentLayer() const {
    for (RenderLayer* candidate : mLayers) {
        auto* layer = withContent(candidate);
        AVSource* source = layer != nullptr ? layer->layerSource() : nullptr;
        if (source == nullptr || source->sourceType() != kAVSourceTypeSolid) continue;
        // The cast goes through the interface because the effect's class is unknown here; it also
        // turns a missing effect into null, so one check covers both cases.
        auto* frame = dynamic_cast<ContentLayerEffect*>(
            layer->getEffectByName(ContentLayerEffect::kSuperFrameMatchName));
        if (frame == nullptr) continue;
        // The first solid layer with a frame decides, whether or not its id names a layer.
        return this->layer(frame->getContentLayerId());
    }
    return nullptr;
}

void DynamicSourceComp::fitLayer(RenderAVLayer& layer, AVSource& source, const TimeUnit& start) {
    const double fps = frameRate();
    // Frame 0 at the default rate stands for no particular start and is restated at this
    // composition's rate. Any other start is used unchanged, including frame 0 at a different
    // rate.
    const bool defaultStart = start.frame() == 0 && start.fps() == TimeUnit::kDefaultFps;
    layer.setLayerStartTime(defaultStart ? TimeUnit(static_cast<int64_t>(0), fps) : start);

    const float w = static_cast<float>(compWidth(false));
    const float h = static_cast<float>(compHeight(false));
    const float sw = static_cast<float>(source.width(false));
    const float sh = static_cast<float>(source.height(false));
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes,
    // before the divisions below.
    if (!(sw > 0.0f) || !(sh > 0.0f)) {
        // A source without a size (a provider that has not told it yet) cannot be fitted.
        ZELogWarn("Composition %s: %s has no size; it is left unscaled", name().c_str(),
                  mSourceFile.c_str());
        return;
    }
    // For a 1920x1080 source in a 1080x1920 composition, wr is 0.5625 and hr about 1.78. Covering
    // takes 1.78, giving about 3413x1920 with the sides cut off; fitting takes 0.5625, giving
    // 1080x607.5 with bands of 656.25 above and below.
    const float wr = w / sw;
    const float hr = h / sh;
    const float cover = std::max(wr, hr);
    float scale = cover;
    switch (mFillType) {
        case kFillFitBlurred:
        case kFillFit:
            scale = std::min(wr, hr);
            break;
        case kFillWidth:
        case kFillWidthBlurred:
            scale = wr;
            break;
        case kFillHeight:
        case kFillHeightBlurred:
            scale = hr;
            break;
        default:
            break;
    }
    // Anchoring the source's centre on the composition's centre keeps the picture centred at
    // whatever scale was chosen.
    layer.setAnchor(Vec3T<float>(sw / 2.0f, sh / 2.0f, 0.0f));
    layer.setPosition(Vec3T<float>(w / 2.0f, h / 2.0f, 0.0f));
    layer.setScale(Vec3T<float>(scale, scale, 1.0f));
    if (mFillType == kFillFitBlurred || mFillType == kFillWidthBlurred ||
        mFillType == kFillHeightBlurred) {
        addBlurredBackground(layer, source, cover);
    }
}

// Copies the target's timing, so it must run after the target's start has been set, and binds the
// same source by key instead of creating another. The cover scale fills the frame even where the
// target leaves bands.
void DynamicSourceComp::addBlurredBackground(RenderAVLayer& target, AVSource& source, float cover) {
    auto* layer = new RenderAVLayer(this);
    layer->setLayerStartTime(target.layerStartTime());
    layer->setLayerInPoint(target.layerInPoint());
    layer->setLayerDuration(target.layerDuration());
    layer->setSourceID(source.key(), true);
    layer->setAnchor(Vec3T<float>(source.width(false) / 2.0f, source.height(false) / 2.0f, 0.0f));
    layer->setPosition(Vec3T<float>(compWidth(false) / 2.0f, compHeight(false) / 2.0f, 0.0f));
    layer->setScale(Vec3T<float>(cover, cover, 1.0f));
    insertLayerAt(layer, 0, GroupContent);
    mBlurLayer = layer;
    RenderEffect* blur = RenderEffectManager::createEffect(kBlurMatchName, layer);
    // Without the effect the layer still stays in place as an unblurred cover.
    if (blur == nullptr) {
        ZELogError("Composition %s: no blur for the background", name().c_str());
    } else {
        const std::shared_ptr<KeyframeStream> size =
            blur->streamGroup()->getKeyframeStreamByMatchName(kBlurScaleKey);
        if (size) {
            // Keyframes are cleared so that the blur size is the one constant set next, at every
            // time.
            size->clearKeyframes();
            size->setDefaultValue(
                PropertyValue(static_cast<double>(kBackgroundBlur), PropertyValue::kNumber));
        }
        layer->addEffect(blur);
    }
    layer->contentLoaded();
}

void DynamicSourceComp::removeBlurredBackground() {
    if (mBlurLayer == nullptr) return;
    // The layer is deleted only if removeLayer reports that it was taken out. The pointer is
    // cleared either way, so a second call does nothing.
    if (removeLayer(mBlurLayer)) delete mBlurLayer;
    mBlurLayer = nullptr;
}

// Tells whether one drawing can stand for every time: nothing is animated and each layer is
// visible for the full length. At 30 fps, 90 frames last 3 s, so a layer ending at 2.9 s makes the
// content not still. The 1e-6 margins absorb rounding, and the lower bound on the rate prevents a
// division by zero.
bool DynamicSourceComp::contentIsStill() {
    if (mAnimated || hasAnimation()) return false;
    const double length = durationFrame() / std::max(frameRate(), 1e-9);
    for (RenderLayer* layer : mLayers) {
        if (layer->hasAnimation()) return false;
        if (layer->layerInPoint().seconds() > 1e-6 ||
            layer->layerOutPoint().seconds() < length - 1e-6) {
            return false;
        }
    }
    return true;
}

// Returns true when it has drawn and false when the earlier drawing is kept. Keeping it needs both
// an existing destination and still content at the last draw; if the destination is gone, the
// content is drawn again whatever the flag says.
bool DynamicSourceComp::draw(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    if (getDestination() && mDrawnOnce) return false;
    mDrawnOnce = contentIsStill();
    ++mDrawCount;
    RenderComp::draw(input, time);
    return true;
}

}  // namespace Tolvane::Core
