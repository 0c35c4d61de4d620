/*
 * Owns the stream list shared by the animator properties and supplies the common evaluation of
 * planar vectors.
 */
#include "Render/Text/Animators/BaseAnimation.h"

#include <cmath>

#include "Render/Foundation/Properties/KeyframeStream.h"

namespace Tolvane::Core {

bool BaseAnimation::hasAnimation() const {
    for (const auto& stream : mStreams) {
        if (stream->hasAnimation()) return true;
    }
    return false;
}

std::shared_ptr<KeyframeStream> BaseAnimation::addKeyframeStream(std::string matchName,
                                                                 std::string name, int valueType) {
    auto stream =
        std::make_shared<KeyframeStream>(std::move(matchName), std::move(name), valueType);
    // The list and the caller share one stream object, so changes made through either pointer show
    // in both.
    mStreams.push_back(stream);
    return stream;
}

std::shared_ptr<KeyframeStream> BaseAnimation::addKeyframeStreamByCopy(
    const std::shared_ptr<KeyframeStream>& stream) {
    // A null source adds no entry, so the list holds no null from here and hasAnimation can
    // dereference its entries.
    if (!stream) return nullptr;
    auto copied = std::make_shared<KeyframeStream>(*stream);
    mStreams.push_back(copied);
    return copied;
}

bool BaseAnimation::LoadPlanar(const std::shared_ptr<KeyframeStream>& stream, int64_t ms,
                               Vec2T<float>& field) {
    if (!stream) return false;
    PropertyValue value;
    // A failed evaluation leaves field at its last value and reports no movement.
    if (!stream->valueAt(ms, value)) return false;
    Vec2T<float> updated;
    if (value.isVector3()) {
        const Vec3T<float> v = value.vec3();
        updated = Vec2T<float>(v.x, v.y);
    } else {
        updated = value.vec2();
    }
    // The change threshold of every evaluated vector.
    constexpr float kTolerance = 1e-6f;
    const bool moved =
        std::fabs(updated.x - field.x) > kTolerance || std::fabs(updated.y - field.y) > kTolerance;
    // Stored even when the difference is within the tolerance, so the next frame compares with the
    // latest value.
    field = updated;
    return moved;
}

}  // namespace Tolvane::Core
