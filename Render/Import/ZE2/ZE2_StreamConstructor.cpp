/*
 * Walks the stream nodes recursively and writes them into the streams a layer already has.
 * ConstructStream enters at the layer's root group, ConstructNamedStream finds children by match
 * name, and ConstructIndexedStream creates objects whose own groups are filled by going back into
 * ConstructNamedStream. The context pointer is untyped and is cast according to the group that is
 * reached, so a caller must pass the type that group expects. A child that cannot be read or
 * placed is skipped, and its siblings are still processed.
 */
#include "Render/Import/ZE2/ZE2_StreamConstructor.h"

#include <cmath>
#include <cstring>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/Properties/IndexedGroupStream.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Import/Model/ZE2_ValueLoader.h"
#include "Render/Import/ZE2/ZE2_AnimationConstructor.h"
#include "Render/Import/ZE2/ZE2_VectorConstructor.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Text/Animators/AnimateAnchor.h"
#include "Render/Text/Animators/AnimateColor.h"
#include "Render/Text/Animators/AnimateLineSpace.h"
#include "Render/Text/Animators/AnimateOpacity.h"
#include "Render/Text/Animators/AnimatePosition.h"
#include "Render/Text/Animators/AnimateRotation.h"
#include "Render/Text/Animators/AnimateScale.h"
#include "Render/Text/Animators/AnimateSkew.h"
#include "Render/Text/Animators/AnimateStrokeWidth.h"
#include "Render/Text/Animators/AnimateTracking.h"
#include "Render/Text/Animators/SelectorRange.h"
#include "Render/Text/Animators/TextAnimatorGroup.h"
#include "Render/Tree/Layers/LayerTimeExtendData.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderLayer.h"
#include "Render/Tree/Layers/RenderLayerStyle.h"
#include "Render/Tree/Layers/RenderLayerStyleManager.h"
#include "Render/Tree/Layers/RenderTextLayer.h"
#include "Render/Tree/Layers/TransformManager.h"
#include "Render/Tree/Masks/MaskGroup.h"
#include "Render/Tree/Masks/MaskPath.h"
#include "Render/Tree/RenderEffect.h"
#include "Render/Tree/RenderEffectManager.h"

namespace Tolvane::Core {

namespace {

constexpr const char* kLayerStyles = "ADBE Layer Styles";
constexpr const char* kMarker = "ADBE Marker";
constexpr const char* kEffectParade = "ADBE Effect Parade";
constexpr const char* kMaskParade = "ADBE Mask Parade";
constexpr const char* kMaskAtom = "ADBE Mask Atom";
constexpr const char* kSeparatedPosition = "ADBE Position_";
constexpr const char* kTextAnimators = "ADBE Text Animators";
constexpr const char* kTextAnimatorProperties = "ADBE Text Animator Properties";
constexpr const char* kTextSelectors = "ADBE Text Selectors";

// A child node's required members: string "m" and integer "g".
bool readChild(const JsonValue& child, std::string& matchName, int32_t& kind) {
    // The position "i" is not part of this check, since children of named groups are found by
    // name; ConstructIndexedStream asks for it separately.
    return child.IsObject() && JsonReader::GetString(child, "m", matchName) &&
           JsonReader::GetInt32(child, "g", kind);
}

// One "ADBE Marker" node: a fresh record (mode 0) set from its comment.
void applyMarker(RenderLayer* layer, const JsonValue& child) {
    const JsonValue* v = JsonReader::GetObject(child, "v");
    std::string comment;
    double time = 0.0;
    if (v == nullptr || !JsonReader::GetString(*v, "c", comment) ||
        !JsonReader::GetDouble(*v, "t", time) || !std::isfinite(time)) {
        return;
    }
    // The record is handed to the layer only at the end, so a comment that matches none of the
    // names below leaves the layer's present setting alone.
    auto record = std::make_shared<LayerTimeExtendData>();
    // Fit stays in force for the in, out and plain stretch markers; the loop, one-shot and custom
    // markers overwrite it.
    record->mode = LayerTimeExtendData::kModeFit;
    const bool in = comment == "$$ze_in_stretch$$";
    const bool out = comment == "$$ze_out_stretch$$";
    const double stretch = layer->stretch();
    // An invisible layer (stretch 0) has no extent to extend: no record at all.
    if (stretch == 0.0 || !std::isfinite(stretch)) {
        ZELogWarn("A time-extension marker on a layer of stretch 0 is ignored");
        return;
    }
    if (in || out) {
        // Moves the layer's visible range onto the marker's time scale: relative to the start time
        // and with the stretch divided out. With start time 2, in point 4, duration 6 and stretch
        // 2, the range runs from (4 - 2) / 2 = 1 to 1 + 6 / 2 = 4. An in marker at 2 then gives a
        // head of 1, and an out marker at 3 gives a tail of 1.
        const double start =
            (layer->layerInPoint().seconds() - layer->layerStartTime().seconds()) / stretch;
        const double end = start + layer->layerDuration().seconds() / stretch;
        // The marker must lie strictly inside the range. On or beyond an edge no duration is set,
        // but the record still goes to the layer in fit mode. With a negative stretch and a
        // positive duration, end falls before start and no time can pass.
        if (start < time && time < end) {
            if (in)
                record->headDuration = time - start;
            else
                record->tailDuration = end - time;
        }
    } else if (comment == "$$ze_timeloop$$") {
        record->mode = LayerTimeExtendData::kModeLoop;
    } else if (comment == "$$ze_oneshot$$") {
        record->mode = LayerTimeExtendData::kModePlayOnce;
    } else if (comment == "$$ze_custom$$") {
        record->mode = LayerTimeExtendData::kModeNone;
    } else if (comment != "$$ze_stretch$$") {
        return;
    }
    layer->setTimeExtendData(record);
}

// The stream that a layer style named matchName publishes, after creating the style on layer.
std::shared_ptr<BaseStream> createLayerStyle(RenderLayer* layer, const std::string& matchName) {
    auto* avLayer = dynamic_cast<RenderAVLayer*>(layer);
    if (avLayer == nullptr) return nullptr;
    RenderLayerStyle* created = RenderLayerStyleManager::createLayerStyle(matchName, avLayer);
    if (created == nullptr) return nullptr;
    // The raw pointer gets an owner at once, and the layer then shares that ownership. The
    // returned group is what ConstructNamedStream goes on to fill.
    std::shared_ptr<RenderLayerStyle> style(created);
    std::shared_ptr<BaseStream> root = style->streamGroup();
    avLayer->addLayerStyle(style);
    return root;
}

void fillKeyframeStream(RenderLayer* layer, const std::shared_ptr<KeyframeStream>& stream,
                        const JsonValue& child, const std::string& matchName) {
    // Without an integer "t" neither keys nor a value can be interpreted, so both are skipped. A
    // "k" array takes precedence and "v" is then not looked at; a "v" that fails to load leaves
    // the stream's default as it was.
    int32_t type = 0;
    if (JsonReader::GetInt32(child, "t", type)) {
        if (const JsonValue* keys = JsonReader::GetArray(child, "k")) {
            ZE2_AnimationConstructor::AddKeyframes(stream, type, *keys, matchName, false);
        } else if (const JsonValue* v = JsonReader::Find(child, "v")) {
            const std::shared_ptr<PropertyValue> value =
                ZE2_ValueLoader::LoadStreamValue(type, *v, matchName);
            if (value) stream->setDefaultValue(*value);
        }
    }
    // A prefix test: "ADBE Position_0" matches, while plain "ADBE Position" is one character too
    // short and does not. It stands outside the block above, so a matching child switches the
    // transform to separate positions even when it brings no value.
    if (layer != nullptr && layer->transformManager() &&
        stream->matchName().compare(0, std::strlen(kSeparatedPosition), kSeparatedPosition) == 0) {
        layer->transformManager()->setSeparatePosition(true);
    }
}

void constructEffect(RenderLayer* layer, const JsonValue& child, const std::string& matchName,
                     int32_t kind, int32_t index) {
    // Everything that can be refused without creating an effect is tested first. The negative
    // check also protects the cast to size_t below, where -1 would become a huge position.
    if (kind != BaseStream::kNamedGroup || layer == nullptr || index < 0) return;
    // One past the table's count is enough for the tree to be refused when it is weighed.
    if (layer->carriesTooManyEffects()) return;
    RenderEffect* effect = RenderEffectManager::createEffect(matchName, layer);
    if (effect == nullptr) {
        ZELogWarn("Unsupported effect: '%s'", matchName.c_str());
        return;
    }
    // The effect joins the layer before its streams are filled. The null context that follows
    // keeps anything from the surrounding walk out of the effect's own groups.
    layer->insertEffectAt(effect, static_cast<size_t>(index));
    ZE2_StreamConstructor::ConstructNamedStream(layer, effect->streamGroup(), child, nullptr);
    ZE2_StreamConstructor::SetStreamFlags(effect->streamGroup(), child);
    const JsonValue* size = JsonReader::GetArray(child, "s");
    int32_t width = 0;
    int32_t height = 0;
    // Both numbers must be readable, otherwise the effect keeps the ratio it was created with.
    if (size != nullptr && size->Size() > 1 && JsonReader::ToInt32((*size)[0], width) &&
        JsonReader::ToInt32((*size)[1], height)) {
        effect->setOriginalDataRatio(Vec2i(width, height));
    }
}

void constructMask(RenderLayer* layer, const JsonValue& child, const std::string& matchName) {
    auto* avLayer = dynamic_cast<RenderAVLayer*>(layer);
    int32_t mode = 0;
    const JsonValue* inverted = JsonReader::Find(child, "mi");
    // All the requirements are tested before a mask exists, so a child without an integer "mm" or
    // a boolean "mi" adds nothing. The child's "i" is not passed in: masks are added in the order
    // of the array.
    if (avLayer == nullptr || !avLayer->maskGroup() || matchName != kMaskAtom ||
        !JsonReader::GetInt32(child, "mm", mode) || inverted == nullptr || !inverted->IsBool()) {
        return;
    }
    // One past the table's count is enough for the tree to be refused when it is weighed.
    if (avLayer->maskGroup()->carriesTooManyMasks()) return;
    auto mask = std::make_shared<MaskPath>();
    mask->setMaskMode(mode);
    mask->setInverse(inverted->GetBool());
    // The group and this function share the mask, so filling its streams after adding it changes
    // the same object.
    avLayer->maskGroup()->addMask(mask);
    ZE2_StreamConstructor::ConstructNamedStream(layer, mask->streamGroup(), child, nullptr);
}

// The animator group that a layer's text animators go into; layers without text have none.
TextAnimatorGroup* textAnimatorGroupOf(RenderLayer* layer) {
    // The result is a borrowed pointer: it stays usable only while the group is kept alive
    // elsewhere, so it must not be stored.
    auto* text = dynamic_cast<RenderTextLayer*>(layer);
    return text != nullptr && text->provider() ? text->provider()->defaultAnimatorGroup().get()
                                               : nullptr;
}

// The property of the animator that owns several streams, or a new one.
template <class T>
std::shared_ptr<BaseAnimation> sharedProperty(TextAnimator& animator,
                                              BaseAnimation::AnimationType type) {
    // Lets several match names end in one object: "ADBE Text Skew" creates an AnimateSkew, and a
    // later request for "ADBE Text Skew Axis" gets that same one back. This works only if the
    // caller has added the first result to the animator by then, as ConstructNamedStream does.
    if (auto existing = animator.getAnimation(type)) return existing;
    return std::make_shared<T>();
}

// One "ADBE Text Animator" child: a new animator, filled with itself as the context, then put at
// "i" into the target group.
void constructTextAnimator(RenderLayer* layer, const JsonValue& child, int32_t index,
                           void* context) {
    // With a layer the context is ignored, and a layer without text yields no target. Without a
    // layer the context is cast unchecked, so it must be null or really point to a
    // TextAnimatorGroup.
    TextAnimatorGroup* target =
        layer != nullptr ? textAnimatorGroupOf(layer) : static_cast<TextAnimatorGroup*>(context);
    // One past the table's count is enough for the tree to be refused when it is weighed.
    if (target == nullptr || target->animationSize() > WorkLimits::kMaxTextAnimators) return;
    auto animator = std::make_shared<TextAnimator>();
    // The animator passes itself as context so that the property and selector groups beneath it
    // can reach it. It is filled completely before the target group receives it.
    ZE2_StreamConstructor::ConstructNamedStream(layer, animator->streamGroup(), child,
                                                animator.get());
    target->addTextAnimator(animator, index);
}

// One "ADBE Text Selector" child of an animator's selectors.
void constructTextSelector(RenderLayer* layer, const JsonValue& child, void* context) {
    // Selectors make sense only beneath an animator. The cast further down is unchecked, so a
    // non-null context here has to be the TextAnimator that constructTextAnimator passed down.
    if (context == nullptr) return;
    auto selector = std::make_shared<SelectorRange>();
    ZE2_StreamConstructor::ConstructNamedStream(layer, selector->streamGroup(), child, nullptr);
    // The child's "i" is not used; selectors are added in array order, after their streams have
    // been read.
    static_cast<TextAnimator*>(context)->selectorMixer()->addSelector(selector);
}

}  // namespace

std::shared_ptr<BaseAnimation> ZE2_StreamConstructor::GetTextAnimation(
    TextAnimator* animator, const std::string& matchName) {
    // The result is not attached to the animator; that is left to the caller. Names that stand
    // alone yield a new object on every call, so asking twice for "ADBE Text Opacity" gives two
    // separate properties.
    if (animator == nullptr) return nullptr;
    using A = BaseAnimation;
    const auto is = [&matchName](std::initializer_list<const char*> names) {
        for (const char* name : names) {
            if (matchName == name) return true;
        }
        return false;
    };
    if (matchName == "ADBE Text Anchor Point 3D") return std::make_shared<AnimateAnchor>();
    if (matchName == "ADBE Text Position 3D") return std::make_shared<AnimatePosition>();
    if (matchName == "ADBE Text Scale 3D") return std::make_shared<AnimateScale>();
    if (is({"ADBE Text Skew", "ADBE Text Skew Axis"}))
        return sharedProperty<AnimateSkew>(*animator, A::kSkew);
    if (matchName == "ADBE Text Rotation") return std::make_shared<AnimateRotation>();
    if (matchName == "ADBE Text Opacity") return std::make_shared<AnimateOpacity>();
    if (is({"ADBE Text Fill Opacity", "ADBE Text Fill Color", "ADBE Text Fill Hue",
            "ADBE Text Fill Saturation", "ADBE Text Fill Brightness"})) {
        return sharedProperty<AnimateFillColor>(*animator, A::kFillColor);
    }
    if (is({"ADBE Text Stroke Opacity", "ADBE Text Stroke Color", "ADBE Text Stroke Hue",
            "ADBE Text Stroke Saturation", "ADBE Text Stroke Brightness"})) {
        return sharedProperty<AnimateStrokeColor>(*animator, A::kStrokeColor);
    }
    if (is({"ADBE Text Track Type", "ADBE Text Tracking Amount"}))
        return sharedProperty<AnimateTracking>(*animator, A::kTracking);
    if (matchName == "ADBE Text Line Spacing") return std::make_shared<AnimateLineSpace>();
    if (matchName == "ADBE Text Stroke Width") return std::make_shared<AnimateStrokeWidth>();
    return nullptr;
}

void ZE2_StreamConstructor::SetStreamFlags(const std::shared_ptr<BaseStream>& stream,
                                           const JsonValue& node) {
    int64_t flags = 0;
    if (!stream || !node.IsObject() || !JsonReader::GetInt64(node, "f", flags)) return;
    // A word that does not fit 32 bits is dropped whole and the stream keeps its flags: -1 and
    // 4294967296 are both refused. Layer flags are treated differently, since ConstructLayer cuts
    // them to 32 bits.
    if (flags < 0 || flags > static_cast<int64_t>(UINT32_MAX)) return;
    // The whole word is replaced; the change marks this leaves are harmless on a tree that is
    // still being built.
    const auto word = static_cast<uint32_t>(flags);
    // Clearing comes first, then setting. A stream holding 0x6 that is given 0x5 loses 0x2, keeps
    // 0x4 and gains 0x1.
    stream->removeFlag(~word);
    stream->addFlag(word);
}

void ZE2_StreamConstructor::ConstructStream(RenderLayer* layer, const JsonValue& root) {
    if (layer == nullptr || !root.IsObject()) return;
    std::string matchName;
    if (!JsonReader::GetString(root, "m", matchName)) {
        ZELogError("Could not find stream's match name");
        return;
    }
    const std::shared_ptr<NamedGroupStream>& group = layer->streamGroup();
    if (!group) return;
    // A different root name is only reported. The children are looked up by their own names, so
    // the walk can still go on.
    if (group->matchName() != matchName) {
        ZELogWarn("match name '%s' does not match '%s'", group->matchName().c_str(),
                  matchName.c_str());
    }
    ConstructNamedStream(layer, group, root, nullptr);
}

void ZE2_StreamConstructor::ConstructNamedStream(RenderLayer* layer,
                                                 const std::shared_ptr<NamedGroupStream>& group,
                                                 const JsonValue& node, void* context) {
    if (!group || !node.IsObject()) return;
    SetStreamFlags(group, node);
    const JsonValue* children = JsonReader::GetArray(node, "gs");
    if (children == nullptr) return;
    for (const JsonValue& child : children->GetArray()) {
        std::string matchName;
        int32_t kind = 0;
        if (!readChild(child, matchName, kind)) continue;
        // Vector contents are passed on before any lookup, so this child needs no stream in the
        // group, and its kind is left for ConstructRoot to deal with.
        if (matchName == "ADBE Root Vectors Group") {
            ZE2_VectorConstructor::ConstructRoot(layer, child, kind);
            continue;
        }
        // Streams the group already has are reused. Creation below is the exception, for layer
        // styles and text animator properties that are not there yet.
        std::shared_ptr<BaseStream> stream = group->stream(matchName);
        if (!stream) {
            if (group->matchName() == kLayerStyles) {
                stream = createLayerStyle(layer, matchName);
            } else if (group->matchName() == kTextAnimatorProperties) {
                // Only inside an animator, which is the context there.
                auto* animator = static_cast<TextAnimator*>(context);
                // GetTextAnimation returns null for a null animator, so the calls inside are
                // reached only with a real one. The stream is then fetched by name, because a
                // property can own several and just one belongs to this child.
                if (auto property = GetTextAnimation(animator, matchName)) {
                    animator->addAnimation(property);
                    stream = animator->properties()->stream(matchName);
                }
            } else if (matchName == kMarker && layer != nullptr) {
                // A marker acts on the layer directly and fills no stream, hence the continue
                // instead of going on to the type check.
                applyMarker(layer, child);
                continue;
            }
            if (!stream) continue;
        }
        // The static casts below depend on this test: the node's "g" must equal the stream's real
        // type. A node that claims to be a keyframe stream where the tree holds a named group is
        // skipped rather than cast to the wrong class.
        if (stream->streamType() != kind) continue;
        switch (kind) {
            case BaseStream::kIndexedGroup:
                // The context travels down unchanged, which is how an animator reaches its
                // selector list and its property group.
                ConstructIndexedStream(layer, std::static_pointer_cast<IndexedGroupStream>(stream),
                                       child, context);
                break;
            case BaseStream::kNamedGroup:
                ConstructNamedStream(layer, std::static_pointer_cast<NamedGroupStream>(stream),
                                     child, context);
                break;
            case BaseStream::kKeyframeStream: {
                auto keyframes = std::static_pointer_cast<KeyframeStream>(stream);
                // Groups take their flags at the start of their own functions; a keyframe stream
                // has no such function, so its flags are set here.
                SetStreamFlags(keyframes, child);
                fillKeyframeStream(layer, keyframes, child, matchName);
                break;
            }
            default:
                break;
        }
    }
}

void ZE2_StreamConstructor::ConstructIndexedStream(RenderLayer* layer,
                                                   const std::shared_ptr<IndexedGroupStream>& group,
                                                   const JsonValue& node, void* context) {
    if (!group || !node.IsObject()) return;
    SetStreamFlags(group, node);
    const JsonValue* children = JsonReader::GetArray(node, "gs");
    if (children == nullptr) return;
    const std::string& groupName = group->matchName();
    for (const JsonValue& child : children->GetArray()) {
        std::string matchName;
        int32_t kind = 0;
        int32_t index = 0;
        // An item needs a "gs" array to be built. An empty one is enough and gives an object with
        // default values, while a missing one skips the item. The "i" is required for masks and
        // selectors too, although their builders do not receive it.
        if (!readChild(child, matchName, kind) || !JsonReader::GetInt32(child, "i", index) ||
            JsonReader::GetArray(child, "gs") == nullptr) {
            continue;
        }
        // The choice depends on the name of the group in the tree, not on the "m" in the node, so
        // a mislabelled list is still read as what the tree says it is.
        if (groupName == kEffectParade) {
            constructEffect(layer, child, matchName, kind, index);
        } else if (groupName == kMaskParade) {
            constructMask(layer, child, matchName);
        } else if (groupName == kTextAnimators) {
            if (matchName == "ADBE Text Animator")
                constructTextAnimator(layer, child, index, context);
        } else if (groupName == kTextSelectors) {
            if (matchName == "ADBE Text Selector") constructTextSelector(layer, child, context);
        } else if (ZE2_VectorConstructor::IsVectorContents(groupName)) {
            // For vector contents the context must be null or a PLGroup; the cast does not check
            // it.
            ZE2_VectorConstructor::ConstructItem(layer, child, matchName, index,
                                                 static_cast<PLGroup*>(context));
        } else {
            ZELogWarn("Items of '%s' are not built; '%s' skipped", groupName.c_str(),
                      matchName.c_str());
        }
    }
}

}  // namespace Tolvane::Core
