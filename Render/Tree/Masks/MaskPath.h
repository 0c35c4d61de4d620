// One mask of a layer: a keyframed outline (a shape-layer path whose stream group carries the
// After Effects mask names) with a combination mode, an inverted flag and an expansion distance.
// Feather and opacity are stored and animated but take no part in drawing. Masks live in their
// layer's MaskGroup, which evaluates them every frame and hands them to the mesh builder.
//
// Stream group "ADBE Mask Atom": "ADBE Vector Shape Direction", "ADBE Mask Shape" (the path),
// "ADBE Mask Feather", "ADBE Mask Opacity", "ADBE Mask Offset" (the expansion).
#pragma once

#include <memory>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Shape/PLPath.h"

namespace Tolvane::Core {

// After Effects' mask modes.
enum MaskMode : int32_t {
    kMaskModeNone = 0,
    kMaskModeAdd = 1,
    kMaskModeSubtract = 2,
    kMaskModeIntersect = 3,
    kMaskModeLighten = 4,
    kMaskModeDarken = 5,
    kMaskModeDifference = 6,
};

class MaskPath : public PLPath {
public:
    MaskPath();
    // Streams, mode, inverted flag and content size copied; feather, opacity and expansion are
    // reloaded from the streams at the next evaluation.
    MaskPath(const MaskPath& other);
    MaskPath& operator=(const MaskPath& other);
    ~MaskPath() override;

    std::shared_ptr<PLPath> copy() const override;
    // Loads opacity and expansion, then direction and path (re-flattening for the scale).
    void prepareForTime(const TimeUnit& time, float scale) override;

    // Marks a change only for an inverted mask (only its coverage depends on the size).
    void setContentSize(int width, int height);
    // Each setter replaces the stream's keyframes by the value.
    void setFeather(const Vec2T<float>& feather);
    void setOpacity(float opacity);
    void setExpansion(float expansion);
    void setInverse(bool inverted);
    void setMaskMode(int mode);
    // The source's shape at time zero becomes this mask's un-keyframed shape.
    void setPathData(const std::shared_ptr<PLPath>& source);

    const Vec2T<float>& feather() const { return mFeather; }
    float opacity() const { return mOpacity; }
    float expansion() const { return mExpansion; }
    bool inverted() const { return mInverted; }
    int mode() const { return mMode; }
    int contentWidth() const { return mContentWidth; }
    int contentHeight() const { return mContentHeight; }
    const std::shared_ptr<KeyframeStream>& featherStream() const { return mFeatherStream; }
    const std::shared_ptr<KeyframeStream>& opacityStream() const { return mOpacityStream; }
    const std::shared_ptr<KeyframeStream>& expansionStream() const { return mExpansionStream; }

private:
    void addStreams();

    std::shared_ptr<KeyframeStream> mFeatherStream;
    std::shared_ptr<KeyframeStream> mOpacityStream;
    std::shared_ptr<KeyframeStream> mExpansionStream;
    Vec2T<float> mFeather;
    float mOpacity = 100.0f;
    float mExpansion = 0.0f;
    bool mInverted = false;
    int mMode = kMaskModeAdd;
    int mContentWidth = 0;
    int mContentHeight = 0;
};

}  // namespace Tolvane::Core
