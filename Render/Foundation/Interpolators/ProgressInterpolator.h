// Maps the fraction of time elapsed in a keyframe segment to the interpolation ratio. The base
// class is the linear kind; each easing kind overrides interpolate. Curves are evaluated in single
// precision and not clamped: elastic and back kinds leave [0, 1] and the value interpolation
// extrapolates with them.
#pragma once

#include <memory>
#include <string>

#include "Render/Foundation/Interpolators/ProgressInterpolatorType.h"

namespace Tolvane::Core {

class ProgressInterpolator {
public:
    ProgressInterpolator() = default;
    virtual ~ProgressInterpolator() = default;

    virtual float interpolate(float p) const { return p; }

    // A new interpolator for kinds 0 to 31 (1 gives this linear base class); null for any other
    // kind, the Bezier kind 32 included (its curve needs the keys' handles).
    static std::unique_ptr<ProgressInterpolator> create(int type);
    // The kind's name ("Hold", "Linear", ... "Bezier"); empty outside 0 to 32.
    static std::string typeName(int type);
    // A shared, immutable interpolator of a fixed kind 0 to 31, for evaluation that must not
    // allocate; null for any other kind.
    static const ProgressInterpolator* shared(int type);
};

}  // namespace Tolvane::Core
