/*
 * Turns the key list of one property into keyframes of a stream, in two steps that share mKeys:
 * read collects the keys that have a value, then write converts their times and adds them. The
 * description stores a segment's easing and path on its start key, while the stream takes an in
 * and an out side per key, so write looks back one key for the in side. Hold and last keys are
 * added without handles and receive their in handle in a second pass.
 */
#include "Render/Import/Bodymovin/BMKeyWriter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Foundation/Interpolators/ProgressInterpolatorType.h"
#include "Render/Foundation/Properties/KeyframeData.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Foundation/ZeSeconds.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

namespace {

// Timing handles lie on the unit square in time; their value coordinate may overshoot.
Vec2T<float> timingHandle(const Vec2T<float>& handle) {
    // With x outside 0 to 1 the timing curve could run back in time; (1.2, 1.4) becomes (1, 1.4).
    return Vec2T<float>(std::clamp(handle.x, 0.0f, 1.0f), handle.y);
}

}  // namespace

BMKeyWriter::BMKeyWriter(std::shared_ptr<KeyframeStream> stream, RenderLayer* layer)
    : mStream(std::move(stream)), mLayer(layer) {}

void BMKeyWriter::read(const JsonValue& keys, const ValueReader& valueOf) {
    mKeys.clear();
    if (!keys.IsArray()) return;
    mKeys.reserve(keys.Size());
    const JsonValue* pendingEnd = nullptr;
    for (const JsonValue& element : keys.GetArray()) {
        if (!element.IsObject()) continue;
        BMKeyframe key;
        BMParseKeyframe(element, key);
        const JsonValue* start = JsonReader::Find(element, "s");
        bool valued = start != nullptr && valueOf(*start, key.value);
        // After a key with "s" [0] and "e" [100], a key holding only its time gets 100.
        if (!valued && pendingEnd != nullptr) valued = valueOf(*pendingEnd, key.value);
        // Remembered even if this key is dropped for want of a value, since the next one may still
        // need it.
        pendingEnd = JsonReader::Find(element, "e");
        // write dereferences the value unchecked, so valueOf must set it whenever it returns true.
        if (valued) mKeys.push_back(std::move(key));
    }
}

void BMKeyWriter::write() {
    if (!mStream || mKeys.empty()) return;
    if (mKeys.size() == 1) {
        mStream->setDefaultValue(*mKeys.front().value);
        return;
    }
    const double rate = mLayer != nullptr && mLayer->parentComp() != nullptr
                            ? mLayer->parentComp()->frameRate()
                            : 0.0;
    // The negated comparison also catches NaN. A null layer gives rate 0 and leaves here, which is
    // why mLayer is used unchecked below.
    if (!(rate > 0.0) || !std::isfinite(rate)) {
        ZELogWarn("BMParse: keyframes without a frame rate; the first value is kept");
        mStream->setDefaultValue(*mKeys.front().value);
        return;
    }
    std::vector<int64_t> times(mKeys.size());
    for (size_t i = 0; i < mKeys.size(); ++i) {
        // Frame 30 at 25 frames a second is 1.2 s of composition time, which is then mapped to the
        // layer's own.
        const TimeUnit local = mLayer->parentTimeToLocalTime(TimeUnit(mKeys[i].time / rate, rate));
        times[i] = ZeSeconds2Milli(local.seconds());
    }
    const Vec2T<float> linearIn(1.0f, 1.0f);
    const size_t last = mKeys.size() - 1;
    bool needsInHandles = false;
    for (size_t i = 0; i < mKeys.size(); ++i) {
        const BMKeyframe& key = mKeys[i];
        const BMKeyframe* previous = i > 0 ? &mKeys[i - 1] : nullptr;
        const Vec2T<float> in =
            previous != nullptr && previous->hasIn ? timingHandle(previous->in) : linearIn;
        const Vec2T<float> out = key.hasOut ? timingHandle(key.out) : Vec2T<float>(0.0f, 0.0f);
        bool added = false;
        // Tested before the last-key case, so a last key that holds stays a hold key.
        if (key.hold) {
            added = mStream->addKeyframe(times[i], *key.value, kInterpolatorHold);
        } else if (i == last) {
            added = mStream->addKeyframe(times[i], *key.value, kInterpolatorLinear);
        } else {
            added = mStream->addKeyframe(times[i], *key.value, in, out);
        }
        if (!added) continue;
        if ((key.hold || i == last) && previous != nullptr && previous->hasIn) {
            needsInHandles = true;
        }
        if (key.spatial || (previous != nullptr && previous->spatial)) {
            const Vec3T<float> spatialIn =
                previous != nullptr ? previous->spatialIn : Vec3T<float>(0.0f, 0.0f, 0.0f);
            mStream->setKeyframeSpatialTangent(times[i], spatialIn, key.spatialOut);
        }
    }
    if (!needsInHandles) return;
    // Hold and last keys keep their kind; the segment that ends at them still eases with the
    // previous key's "i", which they carry as their in handle.
    const KeyframeStream::KeyframeMap added = mStream->keyframes();
    for (size_t i = 1; i < mKeys.size(); ++i) {
        const BMKeyframe& key = mKeys[i];
        if (!(key.hold || i == last) || !mKeys[i - 1].hasIn) continue;
        const auto it = added.find(times[i]);
        // A Bezier key standing at this millisecond is left alone: the call below would replace
        // its out handle with (0, 0).
        if (it == added.end() || it->second->interpolatorType() == kInterpolatorBezier) continue;
        it->second->setEaseTangents(timingHandle(mKeys[i - 1].in), Vec2T<float>(0.0f, 0.0f));
    }
    // The handles were set on the keyframes themselves, not through the stream, so the stream is
    // told once at the end.
    mStream->markChanged();
}

}  // namespace Tolvane::Core
