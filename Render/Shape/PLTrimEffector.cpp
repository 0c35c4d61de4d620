/*
 * Cuts the polylines cached on the listed paths down to a moving window of their length.
 * prepareForTime loads start, end, offset and type, and runEffector turns them into one range, or
 * two when the window runs past the end. The cut is then made polyline by polyline or over all of
 * them as one sequence. Results replace the paths' cached polylines, so the effector works on what
 * earlier steps left there.
 */
#include "Render/Shape/PLTrimEffector.h"

#include <algorithm>
#include <cmath>

#include "Render/Foundation/Properties/NamedGroupStream.h"
#include "Render/Foundation/Properties/PropertyValue.h"
#include "Render/Shape/PLPath.h"

namespace Tolvane::Core {

namespace {

// Compares each axis separately with a small tolerance, so a polyline that already ends on its
// first point gets no extra, near zero-length segment.
bool differsFromFirst(const Vec2T<double>& first, const Vec2T<double>& last) {
    return std::fabs(static_cast<float>(last.x - first.x)) > 1e-6f ||
           std::fabs(static_cast<float>(last.y - first.y)) > 1e-6f;
}

// The source path is recorded in the piece because trimSequence uses sourcePath to hand polylines
// back to their owners.
std::shared_ptr<PLPathCache> emptyPiece(PLPath* source) {
    auto piece = std::make_shared<PLPathCache>();
    piece->sourcePath = source;
    return piece;
}

}  // namespace

PLTrimEffector::PLTrimEffector() : PLEffector(kMatchName) {
    mStartStream =
        mStreamGroup->addKeyframeStream("ADBE Vector Trim Start", "Start", PropertyValue::kNumber);
    mEndStream =
        mStreamGroup->addKeyframeStream("ADBE Vector Trim End", "End", PropertyValue::kNumber);
    mOffsetStream = mStreamGroup->addKeyframeStream("ADBE Vector Trim Offset", "Offset",
                                                    PropertyValue::kNumber);
    mTypeStream = mStreamGroup->addKeyframeStream("ADBE Vector Trim Type", "Trim Multiple Shapes",
                                                  PropertyValue::kNumber);
    // An unset stream would evaluate to 0 (an end of 0 hides everything): the defaults are the
    // initial values, in the streams' units.
    mStartStream->setDefaultValue(PropertyValue(0.0, PropertyValue::kNumber));
    mEndStream->setDefaultValue(PropertyValue(100.0, PropertyValue::kNumber));
    mOffsetStream->setDefaultValue(PropertyValue(0.0, PropertyValue::kNumber));
    mTypeStream->setDefaultValue(PropertyValue(1.0, PropertyValue::kNumber));
}

PLTrimEffector::PLTrimEffector(const PLTrimEffector& other) : PLEffector(other) {
    mStartStream = mStreamGroup->addKeyframeStreamByCopy(other.mStartStream);
    mEndStream = mStreamGroup->addKeyframeStreamByCopy(other.mEndStream);
    mOffsetStream = mStreamGroup->addKeyframeStreamByCopy(other.mOffsetStream);
    mTypeStream = mStreamGroup->addKeyframeStreamByCopy(other.mTypeStream);
}

PLTrimEffector::~PLTrimEffector() = default;

std::shared_ptr<PLEffector> PLTrimEffector::copy() const {
    return std::make_shared<PLTrimEffector>(*this);
}

void PLTrimEffector::prepareForTime(const TimeUnit& time) {
    const int64_t ms = ZeSeconds2Milli(time.seconds());
    bool changed = KeyframeStream::LoadValueForTime(mStartStream, ms, mStart, true);
    // Loading before the || makes this load run even when the start has already changed.
    changed = KeyframeStream::LoadValueForTime(mEndStream, ms, mEnd, true) || changed;
    changed = KeyframeStream::LoadValueForTime(mOffsetStream, ms, mOffset, false) || changed;
    changed = KeyframeStream::LoadValueForTime(mTypeStream, ms, mTrimType, true) || changed;
    if (changed) markChanged();
}

void PLTrimEffector::closePaths() {
    for (const auto& path : mPaths) {
        if (!path || !path->isClosed()) continue;
        auto& caches = path->pathCaches();
        if (caches.empty() || !caches.front() || !caches.back()) continue;
        const auto& first = caches.front()->points;
        // With a single polyline, first and last name the same vector; push_back accepts an
        // element of its own vector, so this still appends the right point.
        auto& last = caches.back()->points;
        if (first.size() < 2 || last.size() < 2) continue;
        if (differsFromFirst(first.front(), last.back())) last.push_back(first.front());
    }
}

void PLTrimEffector::runEffector() {
    const float s = std::clamp(static_cast<float>(mStart), 0.0f, 1.0f);
    const float e = std::clamp(static_cast<float>(mEnd), 0.0f, 1.0f);
    // An empty range hides everything, also when both values are clamped to the same limit, such
    // as 1.2 and 1.0.
    if (s == e) {
        for (const auto& path : mPaths) {
            if (!path) continue;
            path->pathCaches().clear();
            if (stateChanged()) path->markChanged();
        }
        return;
    }
    // Taking the smaller value as the beginning makes a start of 0.9 with an end of 0.5 keep the
    // same part as 0.5 to 0.9.
    const double lo = std::min(s, e);
    const double length = static_cast<double>(std::max(s, e)) - lo;
    // With start 0.5, end 0.9 and offset 90, startPos is 0.75 and endRaw about 1.15, so the kept
    // ranges are 0.75 to 1 and 0 to about 0.15.
    double startPos = std::fmod(lo + mOffset / 360.0, 1.0);
    // fmod keeps the sign of its first argument: start 0 with offset -90 gives -0.25, which
    // becomes 0.75.
    if (startPos < 0.0) startPos += 1.0;
    const double endRaw = startPos + length;
    const double endPos = std::min(endRaw, 1.0);
    const double wrap = endRaw > 1.0 ? endRaw - 1.0 : 0.0;
    // The full, unshifted range needs no cut. Leaving before closePaths keeps the polylines
    // exactly as they were.
    if (startPos == 0.0 && endPos == 1.0) return;
    closePaths();
    const bool twoRanges = endRaw > 1.0;
    if (mTrimType == 0) {
        for (const auto& path : mPaths) {
            if (path) trimEach(*path, startPos, endPos, twoRanges, 0.0, wrap);
        }
    } else {
        trimSequence(startPos, endPos, twoRanges, wrap);
    }
}

void PLTrimEffector::trimEach(PLPath& path, double a, double b, bool twoRanges, double c,
                              double d) {
    auto& caches = path.pathCaches();
    // Works by index and rereads the size, since the insertion below grows the list and would
    // invalidate iterators.
    for (size_t k = 0; k < caches.size(); ++k) {
        if (!caches[k]) continue;
        mCutter.init(*caches[k]);
        auto piece = emptyPiece(&path);
        mCutter.trimPath(a, b, piece->points, piece->closed);
        caches[k] = piece;
        if (twoRanges) {
            auto second = emptyPiece(&path);
            mCutter.trimPath(c, d, second->points, second->closed);
            caches.insert(caches.begin() + static_cast<std::ptrdiff_t>(k) + 1, second);
            // Steps over the piece just inserted, which would otherwise be cut again. For
            // polylines A and B the list becomes A1, A2, B and the next index is 2.
            ++k;
        }
    }
    if (stateChanged()) path.markChanged();
}

void PLTrimEffector::getPosition(double x, int& index, double& fraction) const {
    index = 0;
    fraction = 0.0;
    const double target = mTotalLength * x;
    for (size_t i = 0; i < mEnds.size(); ++i) {
        if (mEnds[i] >= target) {
            index = static_cast<int>(i);
            // A zero-length polyline gives fraction 0, never NaN.
            fraction = mLengths[i] > 0.0 ? (target - (mEnds[i] - mLengths[i])) / mLengths[i] : 0.0;
            return;
        }
    }
}

void PLTrimEffector::trimRange(double a, double b, std::vector<Piece>& out) {
    int i = 0;
    int j = 0;
    double fi = 0.0;
    double fj = 0.0;
    getPosition(a, i, fi);
    getPosition(b, j, fj);
    auto cut = [this, &out](int index, double from, double to) {
        mCutter.init(mMeasures[index]);
        PLPath* source = mSequence[index]->sourcePath;
        auto piece = emptyPiece(source);
        mCutter.trimPath(from, to, piece->points, piece->closed);
        out.emplace_back(source, piece);
    };
    if (i == j) {
        cut(i, fi, fj);
        return;
    }
    cut(i, fi, 1.0);
    // Polylines wholly inside the range are shared, not copied or cut.
    for (int k = i + 1; k < j; ++k) out.emplace_back(mSequence[k]->sourcePath, mSequence[k]);
    cut(j, 0.0, fj);
}

void PLTrimEffector::trimSequence(double startPos, double endPos, bool twoRanges, double wrap) {
    mSequence.clear();
    for (const auto& path : mPaths) {
        if (!path) continue;
        for (const auto& cache : path->pathCaches()) {
            if (cache) mSequence.push_back(cache);
        }
    }
    if (mSequence.empty()) return;
    // The measures, lengths and ends run parallel to mSequence: index i means the same polyline in
    // all of them.
    mMeasures.clear();
    mLengths.clear();
    mEnds.clear();
    mTotalLength = 0.0;
    for (const auto& cache : mSequence) {
        mMeasures.push_back(std::make_shared<PLPathCacheMeasure>(cache.get()));
        mLengths.push_back(mMeasures.back()->totalLength());
        mTotalLength += mLengths.back();
        mEnds.push_back(mTotalLength);
    }
    std::vector<Piece> pieces;
    trimRange(startPos, endPos, pieces);
    // The wrapped part is appended after the main range, so the pieces follow the direction of
    // travel through the start.
    if (twoRanges) trimRange(0.0, wrap, pieces);
    // All paths are emptied before any piece is handed back. A path with several polylines is
    // cleared more than once, which would lose pieces if the two loops were merged. mSequence
    // keeps the old polylines alive meanwhile.
    for (const auto& cache : mSequence) {
        if (!cache->sourcePath) continue;
        cache->sourcePath->pathCaches().clear();
        if (stateChanged()) cache->sourcePath->markChanged();
    }
    for (auto& [source, piece] : pieces) {
        if (source) source->pathCaches().push_back(std::move(piece));
    }
    // The polylines stay alive in the pieces that kept them; drop the frame's references.
    mSequence.clear();
    mMeasures.clear();
}

}  // namespace Tolvane::Core
