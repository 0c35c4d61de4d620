// The repeater ("ADBE Vector Filter - Repeater"): copies the polylines of the preceding paths a
// number of times, each copy moved by one more step of a transform, and hands all copies to the
// last listed path so the brushes that follow paint them. The copies are bounded by
// kMaxCopies (a template's number is not trusted with the allocation), and what they make by
// the room the layer's group leaves the repeater in the frame (setRoom): the repeaters of one
// layer share WorkLimits::kMaxLayerRepeatCopies copied polylines and kMaxLayerRepeatPoints
// points, so repeaters nested in groups, each copying the copies of the one within, cannot
// multiply past them.
#pragma once

#include <cstdint>
#include <memory>

#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Shape/PLEffector.h"

namespace Tolvane::Core {

class PLRepeatEffector : public PLEffector {
public:
    static constexpr const char* kMatchName = "ADBE Vector Filter - Repeater";
    // Upper bound of the copies and of the offset's steps.
    static constexpr int kMaxCopies = 1000;

    PLRepeatEffector();
    PLRepeatEffector(const PLRepeatEffector& other);
    ~PLRepeatEffector() override;

    void prepareForTime(const TimeUnit& time) override;
    void runEffector() override;
    std::shared_ptr<PLEffector> copy() const override;

    // Copied polylines and their points.
    struct Work {
        int64_t polylines = 0;
        int64_t points = 0;
    };
    // What the next run may make (the whole of the layer's bounds until set): a repeater whose
    // copies would pass it makes as many whole copies as fit, logged once.
    void setRoom(const Work& room) { mRoom = room; }
    // What the last run made.
    const Work& made() const { return mMade; }
    // The fewest copies the Copies stream gives at its keys and default, truncated and held to
    // 0 .. kMaxCopies: what the repeater makes at least wherever the ease keeps between the
    // keys.
    int leastCopies() const;

    int copies() const { return mCopies; }
    int offset() const { return mOffset; }
    int compositeOrder() const { return mCompositeOrder; }
    const AffineT<double>& stepTransform() const { return mStep; }
    double startOpacity() const { return mStartOpacity; }
    double endOpacity() const { return mEndOpacity; }

    const std::shared_ptr<KeyframeStream>& copiesStream() const { return mCopiesStream; }
    const std::shared_ptr<KeyframeStream>& offsetStream() const { return mOffsetStream; }
    const std::shared_ptr<KeyframeStream>& orderStream() const { return mOrderStream; }
    const std::shared_ptr<KeyframeStream>& anchorStream() const { return mAnchorStream; }
    const std::shared_ptr<KeyframeStream>& positionStream() const { return mPositionStream; }
    const std::shared_ptr<KeyframeStream>& scaleStream() const { return mScaleStream; }
    const std::shared_ptr<KeyframeStream>& rotationStream() const { return mRotationStream; }

private:
    std::shared_ptr<KeyframeStream> mCopiesStream;
    std::shared_ptr<KeyframeStream> mOffsetStream;
    std::shared_ptr<KeyframeStream> mOrderStream;
    std::shared_ptr<NamedGroupStream> mTransformGroup;
    std::shared_ptr<KeyframeStream> mAnchorStream;
    std::shared_ptr<KeyframeStream> mPositionStream;
    std::shared_ptr<KeyframeStream> mScaleStream;
    std::shared_ptr<KeyframeStream> mRotationStream;
    std::shared_ptr<KeyframeStream> mStartOpacityStream;
    std::shared_ptr<KeyframeStream> mEndOpacityStream;
    int mCopies = 1;
    int mOffset = 0;
    int mCompositeOrder = 0;
    AffineT<double> mStep;
    double mStartOpacity = 1.0;
    double mEndOpacity = 1.0;
    Vec2T<float> mAnchor;
    Vec2T<float> mPosition;
    Vec2T<float> mScale{1.0f, 1.0f};
    float mRotation = 0.0f;
    Work mRoom{WorkLimits::kMaxLayerRepeatCopies, WorkLimits::kMaxLayerRepeatPoints};
    Work mMade;
    bool mLoggedLimit = false;
    bool mLoggedRoom = false;
};

}  // namespace Tolvane::Core
