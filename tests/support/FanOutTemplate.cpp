/*
 * Writes a chain of compositions in which each names the next by an asset key, so the text grows
 * by one composition per level while the layers drawn roughly triple. Both functions rely on the
 * same fan-out of three and must change together.
 */
#include "support/FanOutTemplate.h"

namespace TolvaneTest {

std::string FanOutTemplateJson(int type, const std::string& name, int levels) {
    std::string comps, assets;
    for (int i = 0; i < levels; ++i) {
        // For the name "m" and 3 levels the compositions are m, m_1 and m_2, reached through k1
        // and k2; m_2 shows paint.
        const std::string self = i == 0 ? name : name + "_" + std::to_string(i);
        const bool last = i + 1 == levels;
        const std::string next = last ? "paint" : "k" + std::to_string(i + 1);
        std::string layers;
        for (int c = 0; c < (last ? 1 : 3); ++c)
            layers += std::string(c ? ", " : "") + R"({"l": 0, "f": 1, "a": )" +
                      std::to_string(c + 1) + R"(, "s": ")" + next + R"(", "r": [0, 0, 2]})";
        comps += std::string(i ? ", " : "") + R"({"name": ")" + self + R"(", "id": )" +
                 std::to_string(i + 1) +
                 R"(, "fps": 10, "duration": 20, "size": [20, 20], "layers": [)" + layers + "]}";
        if (!last)
            assets += R"({"key": "k)" + std::to_string(i + 1) + R"(", "type": 3, "name": ")" +
                      name + "_" + std::to_string(i + 1) + R"("}, )";
    }
    assets += R"({"key": "paint", "type": 4, "name": "#FFFF0000", "size": [20, 20]})";
    return R"({"config_v": 3, "type": )" + std::to_string(type) +
           R"(, "version": "1.0.0", "description": "fan-out", "main": ")" + name +
           R"(", "fps": 10, "duration": 20, "size": [20, 20], "comps": [)" + comps +
           R"(], "assets": [)" + assets + "]}";
}

int64_t FanOutLayerInstances(int levels) {
    // Each of the three layers counts itself and all below it: 1, then 3 * (1 + 1) = 6, then 3 *
    // (1 + 6) = 21.
    int64_t count = 1;
    for (int level = 1; level < levels; ++level) count = 3 * (1 + count);
    return count;
}

}  // namespace TolvaneTest
