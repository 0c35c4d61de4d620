// Fits a chain of cubic Bezier curves through a polyline, after Philip J. Schneider's "An
// Algorithm for Automatically Fitting Digitized Curves" (Graphics Gems, 1990): chord-length
// parameters, least-squares handle lengths along fixed end tangents, up to five Newton-Raphson
// re-parameterisations, and a split at the point of largest error when the fit stays too loose.
// Errors are squared distances in the points' units.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "Render/Foundation/Math/Vec2T.h"

namespace Tolvane::Core {

class Path;

class PathCurveFitter {
public:
    using Cubic = std::array<Vec2T<float>, 4>;

    explicit PathCurveFitter(float error) : mError(error) {}

    // A new path of fitted cubics (closed when asked); a path without segments when fewer than
    // two distinct points remain.
    std::unique_ptr<Path> fit(const std::vector<Vec2T<float>>& points, bool closed);

    // Fits points first..last with the given end tangents, appending to the output.
    void fitCubic(size_t first, size_t last, Vec2T<float> t1, Vec2T<float> t2);
    void addCurve(const Cubic& curve);
    void chordLengthParameterize(size_t first, size_t last, std::vector<float>& u) const;
    Cubic generateBezier(size_t first, size_t last, const std::vector<float>& u,
                         const Vec2T<float>& t1, const Vec2T<float>& t2) const;
    // Largest squared distance of the interior points from the curve, and its index.
    float findMaxError(size_t first, size_t last, const Cubic& curve, const std::vector<float>& u,
                       size_t& index) const;
    // One Newton-Raphson step per parameter; true when the parameters still increase strictly.
    bool reparameterize(size_t first, size_t last, std::vector<float>& u, const Cubic& curve) const;
    static Vec2T<float> evaluate(int degree, const Vec2T<float>* points, float t);
    static float findRoot(const Cubic& curve, const Vec2T<float>& point, float u);

    // Fit attempts before a range is split.
    static constexpr int kMaxFitAttempts = 5;

private:
    float mError;
    std::vector<Vec2T<float>> mPoints;
    std::vector<Vec2T<float>> mOutput;
};

}  // namespace Tolvane::Core
