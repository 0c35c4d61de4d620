// Bodymovin files whose coverages have crowded rows: rows crossed by a great many edges that
// cross one another inside them, so that sorting each sample line's crossings is most of the
// work (made here, at run time):
//   - CrowdedPathJson: one closed path of `points` points alternating between y = -5 and
//     y = height + 5 at random x within a width x height picture (every row crossed by every
//     piece), filled opaque under the non-zero rule;
//   - RandomStrokeJson: an open path of `points` points at random over a 320 x 240 picture,
//     stroked `width` wide with round joins and caps, in a precomposition shown `shown` times,
//     each 0.37 frame after the one before, over 1000 frames; keyed: the path's group moves
//     40 px to the right over them, so that every showing has a coverage of its own.
#pragma once

#include <string>

namespace TolvaneTest {

std::string CrowdedPathJson(int points, int width, int height);
std::string RandomStrokeJson(int points, double width, int shown = 1, bool keyed = false);

}  // namespace TolvaneTest
