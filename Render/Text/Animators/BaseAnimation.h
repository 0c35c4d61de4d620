// One animatable property of a text animator: a small bundle of keyframe streams that yields,
// for the current frame, one value (an offset, a factor, an angle, an opacity, a colour change,
// a width, a tracking pair or a line-spacing offset). The concrete classes cache that value in
// prepareForFrame and hand it out with a non-virtual readValue, which clears the changed flag.
//
// Streams are created through the base and kept twice: in streams(), in creation order (the
// list an animator files into its properties group), and in the concrete class's own pointer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/TimeUnit.h"

namespace Tolvane::Core {

class KeyframeStream;

class BaseAnimation {
public:
    // One bit per property kind; an animator's set of kinds is the OR of these bits.
    enum AnimationType : uint32_t {
        kDocument = 1,
        kAnchor = 2,
        kPosition = 4,
        kScale = 8,
        kSkew = 16,
        kRotation = 32,
        kOpacity = 64,
        kFillColor = 128,
        kStrokeColor = 256,
        kStrokeWidth = 512,
        kTracking = 1024,
        kLineSpace = 2048,
    };

    explicit BaseAnimation(AnimationType type) : mType(type) {}
    BaseAnimation& operator=(const BaseAnimation&) = delete;
    virtual ~BaseAnimation() = default;

    // A deep copy of the concrete class: streams copied, cached values at their initial values,
    // changed flag set.
    virtual std::shared_ptr<BaseAnimation> copy() const = 0;
    virtual bool changed() const { return mChanged; }
    // True when some stream has more than one keyframe.
    virtual bool hasAnimation() const;
    // Evaluates the streams at the time's milliseconds into the cached value; a value that moved
    // raises the changed flag.
    virtual void prepareForFrame(const TimeUnit& time) = 0;

    AnimationType type() const { return mType; }
    const std::vector<std::shared_ptr<KeyframeStream>>& streams() const { return mStreams; }

    std::shared_ptr<KeyframeStream> addKeyframeStream(std::string matchName, std::string name,
                                                      int valueType);
    // Appends a deep copy of the stream and returns the copy.
    std::shared_ptr<KeyframeStream> addKeyframeStreamByCopy(
        const std::shared_ptr<KeyframeStream>& stream);

protected:
    // The type only: no streams, changed flag set. Concrete copies re-create their streams.
    BaseAnimation(const BaseAnimation& other) : mType(other.mType) {}
    // x and y of a stream holding a 3D or a 2D vector; true when they moved.
    static bool LoadPlanar(const std::shared_ptr<KeyframeStream>& stream, int64_t ms,
                           Vec2T<float>& field);

    bool mChanged = true;

private:
    AnimationType mType;
    std::vector<std::shared_ptr<KeyframeStream>> mStreams;
};

}  // namespace Tolvane::Core
