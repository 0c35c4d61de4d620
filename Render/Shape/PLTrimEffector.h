// Trim paths ("ADBE Vector Filter - Trim"): keeps the part of the preceding paths' polylines
// between a start and an end fraction of their length, shifted round by an offset in degrees.
// Trim type 0 cuts each path on its own; any other type cuts the polylines of all listed paths
// as one sequence.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Shape/PLEffector.h"
#include "Render/Shape/PLPathCache.h"
#include "Render/Shape/PLPathCacheMeasure.h"
#include "Render/Shape/PLPathCacheTrim.h"

namespace Tolvane::Core {

class PLTrimEffector : public PLEffector {
public:
    static constexpr const char* kMatchName = "ADBE Vector Filter - Trim";

    PLTrimEffector();
    PLTrimEffector(const PLTrimEffector& other);
    ~PLTrimEffector() override;

    void prepareForTime(const TimeUnit& time) override;
    void runEffector() override;
    std::shared_ptr<PLEffector> copy() const override;

    double start() const { return mStart; }
    double end() const { return mEnd; }
    double offset() const { return mOffset; }
    int trimType() const { return mTrimType; }
    const std::shared_ptr<KeyframeStream>& startStream() const { return mStartStream; }
    const std::shared_ptr<KeyframeStream>& endStream() const { return mEndStream; }
    const std::shared_ptr<KeyframeStream>& offsetStream() const { return mOffsetStream; }
    const std::shared_ptr<KeyframeStream>& typeStream() const { return mTypeStream; }

    // Sequence mode: the polyline holding fraction x of the total length and the fraction along
    // it; (0, 0) when nothing qualifies. A zero length gives fraction 0.
    void getPosition(double x, int& index, double& fraction) const;

private:
    using Piece = std::pair<PLPath*, std::shared_ptr<PLPathCache>>;

    // Cuts each path's polylines to [a, b], and to [c, d] too when twoRanges.
    void trimEach(PLPath& path, double a, double b, bool twoRanges, double c, double d);
    void trimSequence(double startPos, double endPos, bool twoRanges, double wrap);
    // Appends the pieces of the sequence range [a, b] to out.
    void trimRange(double a, double b, std::vector<Piece>& out);
    // Appends the first point of a closed path's polylines to their end, so the closing
    // segment is measured and can be cut.
    void closePaths();

    std::shared_ptr<KeyframeStream> mStartStream;
    std::shared_ptr<KeyframeStream> mEndStream;
    std::shared_ptr<KeyframeStream> mOffsetStream;
    std::shared_ptr<KeyframeStream> mTypeStream;
    double mStart = 0.0;
    double mEnd = 1.0;
    double mOffset = 0.0;
    int mTrimType = 0;

    // The sequence measure.
    double mTotalLength = 0.0;
    std::vector<double> mLengths;
    std::vector<double> mEnds;
    std::vector<std::shared_ptr<PLPathCache>> mSequence;
    std::vector<std::shared_ptr<PLPathCacheMeasure>> mMeasures;
    PLPathCacheTrim mCutter;
};

}  // namespace Tolvane::Core
