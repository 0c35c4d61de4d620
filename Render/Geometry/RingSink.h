// Where closed outlines go, point by point: beginRing, point for each of its points, closeRing
// (which joins the last point to the first). The coverage of costly shapes takes a fill's
// outlines and a stroke's pieces (StrokeOutline) this way, without holding them.
#pragma once

namespace Tolvane::Core {

class RingSink {
public:
    virtual ~RingSink() = default;
    virtual void beginRing() = 0;
    virtual void point(double x, double y) = 0;
    virtual void closeRing() = 0;
};

}  // namespace Tolvane::Core
