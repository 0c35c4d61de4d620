// A ZE2 template of the given type ("type": 1 a normal template, 4 a filter, 128 a sticker, 256
// a camera template) whose 20 x 20 main composition `name` shows the next composition three
// times, `levels` compositions deep, the last showing a red solid: a few kilobytes whose frames
// draw e(levels) layers, e(1) = 1 and e(k) = 3 (1 + e(k - 1)): 1821 for 7 levels, 5466 for 8,
// 3^21 paths for 22. The inner compositions are named after the main one.
#pragma once

#include <cstdint>
#include <string>

namespace TolvaneTest {

std::string FanOutTemplateJson(int type, const std::string& name, int levels);
// e(levels) above.
int64_t FanOutLayerInstances(int levels);

}  // namespace TolvaneTest
