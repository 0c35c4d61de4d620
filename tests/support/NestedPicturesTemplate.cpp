/*
 * Builds the JSON of a nested composition as text, from the outermost level inwards. Each level is
 * an asset whose single layer refers to the next level by id, and the last one holds the rectangle
 * instead. The same layer builder serves the main composition, so shift, turn and opacity apply
 * once per showing and add up with depth: two levels at 99 percent leave 98.01 percent.
 */
#include "support/NestedPicturesTemplate.h"

#include "support/ShapeCostTemplates.h"

namespace TolvaneTest {

namespace {

std::string value(double number) { return R"({"a": 0, "k": )" + JsonNumber(number) + "}"; }

std::string point(double x, double y) {
    return R"({"a": 0, "k": [)" + JsonNumber(x) + ", " + JsonNumber(y) + ", 0]}";
}

// The layer of a composition of the file's size that shows the precomposition `id`, placed
// about the centre of a w x h picture, scaled `scale` percent, with the tint of an untinting Tint
// effect when asked.
std::string showing(const NestedPictures& file, const std::string& id, int w, int h,
                    double scale = 100.0, bool tinted = false) {
    // The tint is a further property of the layer, so it starts with its own comma and an empty
    // string leaves the JSON valid.
    const std::string tint =
        tinted ? R"(, "ef": [{"mn": "ADBE Tint", "ef": [{"mn": "ADBE Tint-0003", "v": )" +
                     value(0) + "}]}]"
               : "";
    // The anchor is measured in the precomposition and the position in the picture showing it,
    // hence the two different sizes. With a width of 16384 shown in 1000 and a shift of 0.5,
    // anchor x 8192 lands on x 500.5.
    return R"({"ddd": 0, "ind": 1, "ty": 0, "nm": ")" + id + R"(", "refId": ")" + id +
           R"(", "sr": 1, "ks": {"o": )" + value(file.opacity) + R"(, "r": )" + value(file.turn) +
           R"(, "p": )" + point(w / 2.0 + file.shift, h / 2.0) + R"(, "a": )" +
           point(file.width / 2.0, file.height / 2.0) + R"(, "s": {"a": 0, "k": [)" +
           JsonNumber(scale) + ", " + JsonNumber(scale) + R"(, 100]}}, "ao": 0, "w": )" +
           std::to_string(file.width) + R"(, "h": )" + std::to_string(file.height) +
           R"(, "ip": 0, "op": 10, "st": 0, "bm": 0)" + tint + "}";
}

// Size and centre are both half the picture, so the rectangle runs from a quarter to three
// quarters of each side: x 4096 to 12288 for a width of 16384.
std::string redRectangle(const NestedPictures& file) {
    const double w = file.width, h = file.height;
    return R"({"ddd": 0, "ind": 1, "ty": 4, "nm": "red", "sr": 1, )" +
           std::string(kBodymovinLayerTransform) +
           R"(, "ao": 0, "ip": 0, "op": 10, "st": 0, "bm": 0, "shapes": [{"ty": "gr", "it": [)"
           R"({"ty": "rc", "d": 1, "s": )" +
           point(w / 2.0, h / 2.0) + R"(, "p": )" + point(w / 2.0, h / 2.0) +
           R"(, "r": {"a": 0, "k": 0}}, {"ty": "fl", "c": {"a": 0, "k": [1, 0, 0, 1]}, "o": )" +
           value(100) +
           R"(, "r": 1}, {"ty": "tr", "p": {"a": 0, "k": [0, 0]}, "a": {"a": 0, "k": [0, 0]},)"
           R"( "s": {"a": 0, "k": [100, 100]}, "r": {"a": 0, "k": 0}, "o": {"a": 0, "k": 100}}]}]})";
}

}  // namespace

std::string NestedPicturesJson(const NestedPictures& file) {
    const int mainWidth = file.mainWidth > 0 ? file.mainWidth : file.width;
    const int mainHeight = file.mainHeight > 0 ? file.mainHeight : file.height;
    std::string assets;
    // At least one level is needed, because the main layer refers to "level 1" whatever the count.
    // Scale and tint keep their defaults in here and reach only the main layer.
    for (int i = 1; i <= file.levels; ++i) {
        const std::string inner = i < file.levels ? showing(file, "level " + std::to_string(i + 1),
                                                            file.width, file.height)
                                                  : redRectangle(file);
        assets += std::string(i > 1 ? ", " : "") + R"({"id": "level )" + std::to_string(i) +
                  R"(", "w": )" + std::to_string(file.width) + R"(, "h": )" +
                  std::to_string(file.height) + R"(, "layers": [)" + inner + "]}";
    }
    return R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": 10, "w": )" + std::to_string(mainWidth) +
           R"(, "h": )" + std::to_string(mainHeight) +
           R"(, "nm": "nested pictures", "ddd": 0, "assets": [)" + assets + R"(], "layers": [)" +
           showing(file, "level 1", mainWidth, mainHeight, file.scale, file.tinted) + "]}";
}

}  // namespace TolvaneTest
