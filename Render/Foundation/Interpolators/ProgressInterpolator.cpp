/*
 * Turns a numeric interpolation kind into a curve object or a name. The switch in create is the
 * one place where a kind is tied to a class; shared runs it once for every fixed kind, keeps the
 * results in a static array and from then on lends pointers out of it by index. Names come from a
 * separate table indexed by the same number, so the enum values, the switch cases, the order of
 * the names and the fixed-kind count have to change together.
 */
#include "Render/Foundation/Interpolators/ProgressInterpolator.h"

#include <array>

#include "Render/Foundation/Interpolators/BackInterpolators.h"
#include "Render/Foundation/Interpolators/BounceInterpolators.h"
#include "Render/Foundation/Interpolators/CircualInterpolators.h"
#include "Render/Foundation/Interpolators/CubicInterpolators.h"
#include "Render/Foundation/Interpolators/ElasticInterpolators.h"
#include "Render/Foundation/Interpolators/ExponentialInterpolators.h"
#include "Render/Foundation/Interpolators/HoldInterpolator.h"
#include "Render/Foundation/Interpolators/QuadraticInterpolators.h"
#include "Render/Foundation/Interpolators/QuarticInterpolators.h"
#include "Render/Foundation/Interpolators/QuinticInterpolators.h"
#include "Render/Foundation/Interpolators/SineInterpolators.h"

namespace Tolvane::Core {

namespace {

// Names by kind, spelled as templates and logs know them.
constexpr std::array<const char*, 33> kTypeNames = {"Hold",
                                                    "Linear",
                                                    "QuadraticEaseIn",
                                                    "QuadraticEaseOut",
                                                    "QuadraticEaseInOut",
                                                    "CubicIn",
                                                    "CubicOut",
                                                    "CubicInOut",
                                                    "QuarticIn",
                                                    "QuarticOut",
                                                    "QuarticInOut",
                                                    "QuinticIn",
                                                    "QuinticOut",
                                                    "QuinticInOut",
                                                    "SineIn",
                                                    "SineOut",
                                                    "SineInOut",
                                                    "CircualIn",
                                                    "CircualOut",
                                                    "CircualInOut",
                                                    "ExponentialIn",
                                                    "ExponentialOut",
                                                    "ExponentialInOut",
                                                    "ElasticIn",
                                                    "ElasticOut",
                                                    "ElasticInOut",
                                                    "BackEaseIn",
                                                    "BackEaseOut",
                                                    "BackEaseInOut",
                                                    "BounceIn",
                                                    "BounceOut",
                                                    "BounceInOut",
                                                    "Bezier"};

// Both the length of the shared array and the exclusive bound of its index. It is one less than
// the 33 names because Bezier, the last kind, has a name but no fixed curve. The fixed kinds have
// to stay contiguous from 0 for this single bound to describe them.
constexpr int kFixedKindCount = 32;  // kinds 0 to 31 have a fixed curve

}  // namespace

// Each successful call allocates a separate object that the caller owns. Because type is an int
// rather than the enum, the compiler cannot warn about a kind that lacks a case: such a kind falls
// to the default branch, and shared would then store a null for it.
std::unique_ptr<ProgressInterpolator> ProgressInterpolator::create(int type) {
    switch (type) {
        case kInterpolatorHold:
            return std::make_unique<HoldInterpolator>();
        case kInterpolatorLinear:
            // The base class is the curve here: its interpolate returns p unchanged, so 0.25 stays
            // 0.25.
            return std::make_unique<ProgressInterpolator>();
        case kInterpolatorQuadraticEaseIn:
            return std::make_unique<QuadraticEaseInInterpolator>();
        case kInterpolatorQuadraticEaseOut:
            return std::make_unique<QuadraticEaseOutInterpolator>();
        case kInterpolatorQuadraticEaseInOut:
            return std::make_unique<QuadraticEaseInOutInterpolator>();
        case kInterpolatorCubicIn:
            return std::make_unique<CubicInInterpolator>();
        case kInterpolatorCubicOut:
            return std::make_unique<CubicOutInterpolator>();
        case kInterpolatorCubicInOut:
            return std::make_unique<CubicInOutInterpolator>();
        case kInterpolatorQuarticIn:
            return std::make_unique<QuarticInInterpolator>();
        case kInterpolatorQuarticOut:
            return std::make_unique<QuarticOutInterpolator>();
        case kInterpolatorQuarticInOut:
            return std::make_unique<QuarticInOutInterpolator>();
        case kInterpolatorQuinticIn:
            return std::make_unique<QuinticInInterpolator>();
        case kInterpolatorQuinticOut:
            return std::make_unique<QuinticOutInterpolator>();
        case kInterpolatorQuinticInOut:
            return std::make_unique<QuinticInOutInterpolator>();
        case kInterpolatorSineIn:
            return std::make_unique<SineInInterpolator>();
        case kInterpolatorSineOut:
            return std::make_unique<SineOutInterpolator>();
        case kInterpolatorSineInOut:
            return std::make_unique<SineInOutInterpolator>();
        case kInterpolatorCircualIn:
            return std::make_unique<CircualInInterpolator>();
        case kInterpolatorCircualOut:
            return std::make_unique<CircualOutInterpolator>();
        case kInterpolatorCircualInOut:
            return std::make_unique<CircualInOutInterpolator>();
        case kInterpolatorExponentialIn:
            return std::make_unique<ExponentialInInterpolator>();
        case kInterpolatorExponentialOut:
            return std::make_unique<ExponentialOutInterpolator>();
        case kInterpolatorExponentialInOut:
            return std::make_unique<ExponentialInOutInterpolator>();
        case kInterpolatorElasticIn:
            return std::make_unique<ElasticInInterpolator>();
        case kInterpolatorElasticOut:
            return std::make_unique<ElasticOutInterpolator>();
        case kInterpolatorElasticInOut:
            return std::make_unique<ElasticInOutInterpolator>();
        case kInterpolatorBackEaseIn:
            return std::make_unique<BackEaseInInterpolator>();
        case kInterpolatorBackEaseOut:
            return std::make_unique<BackEaseOutInterpolator>();
        case kInterpolatorBackEaseInOut:
            return std::make_unique<BackEaseInOutInterpolator>();
        case kInterpolatorBounceIn:
            // The bounce kinds take their amplitude at construction, whereas the other kinds are
            // built without arguments. All three cases pass the same constant, so changing it
            // alters the in, out and in-out forms together.
            return std::make_unique<BounceInInterpolator>(kEasingBounceAmplitude);
        case kInterpolatorBounceOut:
            return std::make_unique<BounceOutInterpolator>(kEasingBounceAmplitude);
        case kInterpolatorBounceInOut:
            return std::make_unique<BounceInOutInterpolator>(kEasingBounceAmplitude);
        // Reached by kInterpolatorBezier, by negative numbers and by numbers above 32. Null is the
        // only signal, so a caller has to test the result before calling interpolate on it.
        default:
            return nullptr;
    }
}

std::string ProgressInterpolator::typeName(int type) {
    // The bound is the table's own size, so 32 passes and gives "Bezier", while -1 and 33 give the
    // empty string. Casting the size to int keeps the comparison signed.
    if (type < 0 || type >= static_cast<int>(kTypeNames.size())) return std::string();
    return kTypeNames[static_cast<size_t>(type)];
}

// The returned pointer is borrowed: the static array owns the object, so callers must not delete
// it, and two calls with the same kind give the same address. The language guarantees that the
// static is initialised once even if several threads arrive together. All 32 allocations fall in
// the first call, whatever its argument.
const ProgressInterpolator* ProgressInterpolator::shared(int type) {
    // Built once, never changed afterwards: safe to read from every drawing thread.
    static const std::array<std::unique_ptr<ProgressInterpolator>, kFixedKindCount> kShared = [] {
        std::array<std::unique_ptr<ProgressInterpolator>, kFixedKindCount> all;
        // The slot number equals the kind number, which lets the lookup below index directly; slot
        // 2, for example, holds the quadratic ease-in.
        for (int kind = 0; kind < kFixedKindCount; ++kind)
            all[static_cast<size_t>(kind)] = create(kind);
        // The elements are unique_ptr and cannot be copied, so the array is moved or built in
        // place, and ownership ends up with the static.
        return all;
    }();
    // Kind 32 is turned away here although typeName accepts it, since the last slot is 31.
    if (type < 0 || type >= kFixedKindCount) return nullptr;
    return kShared[static_cast<size_t>(type)].get();
}

}  // namespace Tolvane::Core
