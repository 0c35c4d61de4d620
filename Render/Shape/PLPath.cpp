/*
 * Keeps one contour as two animated streams and turns them into a polyline when needed. Builders
 * such as lineTo edit the Path stream's default value in place, mirror it in mValue and mark
 * mGeometryMarker; prepareForTime loads the streams for a time and sets the same mark when they
 * changed. flatten consumes that mark, or a large enough change of scale, and raises the
 * generation, which tells prepareForTime whether owners must be notified.
 */
#include "Render/Shape/PLPath.h"

#include <cmath>

#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Foundation/Unique.h"

namespace Tolvane::Core {

namespace {

const char kGroupMatchName[] = "ADBE Vector Shape - Group";
const char kPathMatchName[] = "ADBE Vector Shape";
const char kDirectionMatchName[] = "ADBE Vector Shape Direction";

std::string newPathId() { return "path_" + Unique::getUniqueCounter(); }

}  // namespace

PLPath::PLPath() : PLPath(kGroupMatchName) {}

PLPath::PLPath(const char* groupMatchName)
    : NamedStreamCollector(groupMatchName, ""),
      mFlattener(std::make_shared<PLFlatten>(this)),
      mId(newPathId()) {
    mDirectionStream =
        mStreamGroup->addKeyframeStream(kDirectionMatchName, "Direction", PropertyValue::kNumber);
    mPathStream = mStreamGroup->addKeyframeStream(kPathMatchName, "Path", PropertyValue::kPath);
    // An empty PLPathData has to be stored from the start: defaultPathData points at it, and
    // without one moveTo and lineTo would have nothing to edit.
    mPathStream->setDefaultValue(PropertyValue(PLPathData()));
    mDirectionStream->clearKeyframes();
    mDirectionStream->setDefaultValue(PropertyValue(1.0, PropertyValue::kNumber));
}

// The copy gets streams and an id of its own, so edits to one path leave the other's alone. The
// flattener is made anew because it is tied to the path it is given.
PLPath::PLPath(const PLPath& other)
    : NamedStreamCollector(other),
      mLastScale(other.mLastScale),
      mFlattener(std::make_shared<PLFlatten>(this)),
      mTransform(other.mTransform),
      mId(newPathId()),
      mClosed(other.mClosed),
      mDirection(other.mDirection) {
    mDirectionStream = std::make_shared<KeyframeStream>(*other.mDirectionStream);
    mPathStream = std::make_shared<KeyframeStream>(*other.mPathStream);
    mDirectionStream->markChanged();
    // With this mark, the first prepareForTime of an un-animated copy loads mValue, which the
    // initializers leave out.
    mPathStream->markChanged();
    mStreamGroup->addStream(mDirectionStream);
    mStreamGroup->addStream(mPathStream);
    mGeometryMarker.markChanged();
}

PLPath& PLPath::operator=(const PLPath& other) {
    if (this == &other) return *this;
    mLastScale = other.mLastScale;
    mClosed = other.mClosed;
    mDirection = other.mDirection;
    mFlattenGeneration.store(0, std::memory_order_release);
    *mDirectionStream = *other.mDirectionStream;
    *mPathStream = *other.mPathStream;
    mFlattener = std::make_shared<PLFlatten>(this);
    mGeometryMarker.markChanged();
    return *this;
}

PLPath::~PLPath() = default;

std::shared_ptr<PLPath> PLPath::copy() const { return std::make_shared<PLPath>(*this); }

std::shared_ptr<PLPath> PLPath::emptyPath() { return std::make_shared<PLPath>(); }

std::shared_ptr<PLPath> PLPath::rect(const RectT<double>& r) {
    auto path = std::make_shared<PLPath>();
    path->moveTo({r.x, r.y});
    path->lineTo({r.x + r.width, r.y});
    path->lineTo({r.x + r.width, r.y + r.height});
    path->lineTo({r.x, r.y + r.height});
    path->closePath();
    return path;
}

PLPathData* PLPath::defaultPathData() {
    const auto& value = mPathStream->defaultValue();
    return value ? value->payload<PLPathData>() : nullptr;
}

void PLPath::syncFromDefault() {
    if (const PLPathData* data = defaultPathData()) {
        mValue.points = data->points;
        mValue.commands = data->commands;
        mValue.closed = data->closed;
    }
    mGeometryMarker.markChanged();
}

void PLPath::moveTo(const Vec2T<double>& p) {
    if (PLPathData* data = defaultPathData()) data->moveTo(p);
    mLastPoint = p;
    syncFromDefault();
}

void PLPath::lineTo(const Vec2T<double>& p) {
    if (PLPathData* data = defaultPathData()) data->lineTo(p);
    mLastPoint = p;
    syncFromDefault();
}

void PLPath::quadTo(const Vec2T<double>& control, const Vec2T<double>& p) {
    if (PLPathData* data = defaultPathData()) data->quadTo(control, p);
    syncFromDefault();
}

void PLPath::cubicTo(const Vec2T<double>& c1, const Vec2T<double>& c2, const Vec2T<double>& p) {
    if (PLPathData* data = defaultPathData()) data->cubicTo(c1, c2, p);
    syncFromDefault();
}

void PLPath::closePath() {
    if (mClosed) return;
    mClosed = true;
    if (PLPathData* data = defaultPathData()) data->closePath();
    syncFromDefault();
}

void PLPath::clear() {
    // While keyframes remained, prepareForTime would go on loading them instead of the emptied
    // default.
    mPathStream->clearKeyframes();
    if (PLPathData* data = defaultPathData()) data->clear();
    syncFromDefault();
}

void PLPath::reversePath() {
    if (PLPathData* data = defaultPathData()) data->reversePath();
    mGeometryMarker.markChanged();
}

void PLPath::prepareForTime(const TimeUnit& time, float scale) {
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    if (KeyframeStream::LoadValueForTime(mDirectionStream, ms, mDirection, false)) {
        mGeometryMarker.markChanged();
    }
    if (mPathStream->hasAnimation()) {
        if (KeyframeStream::LoadValueForTime(mPathStream, ms, mValue)) {
            mGeometryMarker.markChanged();
            mClosed = mValue.closed;
        }
    } else if (mPathStream->stateChanged()) {
        // An un-animated path is evaluated once per edit, not once per frame.
        KeyframeStream::LoadValueForTime(mPathStream, ms, mValue);
        mGeometryMarker.markChanged();
        mClosed = mValue.closed;
        // Without this the stream's mark would persist, and the next frame would load and
        // re-flatten again.
        mPathStream->handleChanged();
    }
    const int32_t generation = flattenGeneration();
    // A changed generation means the polyline was rebuilt: if it was 3 and flatten returns 4,
    // owners are notified; 3 again leaves them as they are.
    if (flatten(scale) != generation) markChanged();
    // Every frame starts from a fresh copy, so effectors' edits never reach the flattener. A
    // copy that nobody else holds is refilled in place instead of allocated anew.
    const PLPathCache& flat = *mFlattener->pathCache();
    // A re-flatten above has emptied the list, so refilling in place happens on frames that reuse
    // the polyline. A cache somebody still holds is replaced, which leaves the holder's copy as it
    // was.
    if (mPathCaches.size() == 1 && mPathCaches[0].use_count() == 1) {
        *mPathCaches[0] = flat;
    } else {
        mPathCaches.clear();
        mPathCaches.push_back(std::make_shared<PLPathCache>(flat));
    }
}

int32_t PLPath::flatten(double scale) {
    // A scale that is not a positive number keeps the last one.
    if (!(scale > 0.0) || !std::isfinite(scale)) scale = mLastScale;
    // mLastScale moves here only when a flatten runs, so small steps add up: from 1.0, a scale of
    // 1.2 keeps the polyline and 1.3 then rebuilds it. Downwards from 1.0, 0.5 keeps it and 0.4
    // does not, as 1.0 / 0.4 = 2.5.
    bool due = mGeometryMarker.stateChanged();
    if (scale > mLastScale) {
        due = due || scale / mLastScale > kGrowthThreshold;
    } else {
        due = due || mLastScale / scale > kShrinkThreshold;
    }
    if (due) {
        mLastScale = scale;
        // The flattener gets the inverse scale: 4 gives 0.25, the length in path units that covers
        // one unit on screen.
        mFlattener->flatten(static_cast<float>(1.0 / scale));
        mPathCaches.clear();
        mGeometryMarker.handleChanged();
        mFlattenGeneration.fetch_add(1, std::memory_order_acq_rel);
    }
    return flattenGeneration();
}

// The comparison is with the stored transform, so a slow drift is taken once it exceeds 1e-6. Only
// the path's own mark is set: the polyline is in path coordinates and needs no re-flatten when the
// placement changes.
void PLPath::setTransform(const AffineT<double>& affine) {
    auto differs = [](double a, double b) { return std::fabs(a - b) > 1e-6; };
    if (!differs(affine.a, mTransform.a) && !differs(affine.b, mTransform.b) &&
        !differs(affine.tx, mTransform.tx) && !differs(affine.c, mTransform.c) &&
        !differs(affine.d, mTransform.d) && !differs(affine.ty, mTransform.ty)) {
        return;
    }
    mTransform = affine;
    markChanged();
}

void PLPath::setDirection(PLPathDirection direction) {
    mDirection = direction;
    mDirectionStream->clearKeyframes();
    mDirectionStream->setDefaultValue(
        PropertyValue(static_cast<double>(direction), PropertyValue::kNumber));
}

bool PLPath::valid() const {
    // Keyframes suffice without a look at their points; an un-keyframed path needs two, the least
    // that spans a segment.
    if (mPathStream->keyframeSize() > 0) return true;
    const auto& value = mPathStream->defaultValue();
    const PLPathData* data = value ? value->payload<PLPathData>() : nullptr;
    return data && data->points.size() >= 2;
}

}  // namespace Tolvane::Core
