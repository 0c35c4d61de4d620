/*
 * Builds the JSON text of a Bodymovin animation in which a main composition shows a chain of
 * nested precompositions. The small helpers return fragments of JSON that the larger ones join, so
 * commas and closing braces are shared out between caller and callee. WindowedPrecompJson() writes
 * the assets from "level 1" inwards: each level shows the next through showingNext(), and the last
 * holds the layers of content(). Options of the description add mattes, masks, text, 3D nulls, or
 * rigs of null layers whose turns cancel out.
 */
#include "support/WindowedPrecompTemplate.h"

#include "support/ShapeCostTemplates.h"

namespace TolvaneTest {

namespace {

// An "a" of 0 marks a property as not animated, so "k" holds the value itself rather than
// keyframes.
std::string value(double number) { return R"({"a": 0, "k": )" + JsonNumber(number) + "}"; }

// Bare coordinates, as mask paths need them; point() wraps the same pair as a property.
std::string pair(double x, double y) { return "[" + JsonNumber(x) + ", " + JsonNumber(y) + "]"; }

std::string point(double x, double y) { return R"({"a": 0, "k": )" + pair(x, y) + "}"; }

std::string point3(double x, double y) {
    return R"({"a": 0, "k": [)" + JsonNumber(x) + ", " + JsonNumber(y) + ", 0]}";
}

// An identity transform, with scale and opacity in percent, so a group's shapes stay at the
// coordinates they were given.
const char kGroupTransform[] =
    R"({"ty": "tr", "p": {"a": 0, "k": [0, 0]}, "a": {"a": 0, "k": [0, 0]},)"
    R"( "s": {"a": 0, "k": [100, 100]}, "r": {"a": 0, "k": 0}, "o": {"a": 0, "k": 100}})";

// The transform is the group's last item, so callers pass only the shapes and their paint, joined
// by commas and with none at the end.
std::string group(const std::string& items) {
    return R"({"ty": "gr", "it": [)" + items + ", " + kGroupTransform + "]}";
}

// The colour is the text of a JSON array with channels in 0..1, not 0..255.
std::string fill(const char* rgba) {
    return std::string(R"({"ty": "fl", "c": {"a": 0, "k": )") + rgba +
           R"(}, "o": {"a": 0, "k": 100}, "r": 1})";
}

// The position is the rectangle's centre: a 60 x 60 one at (c, c) runs from c - 30 to c + 30.
std::string rect(double cx, double cy, double w, double h) {
    return R"({"ty": "rc", "d": 1, "s": )" + point(w, h) + R"(, "p": )" + point(cx, cy) +
           R"(, "r": {"a": 0, "k": 0}})";
}

// One diameter serves both axes, so this draws a circle.
std::string ellipse(double cx, double cy, double d) {
    return R"({"ty": "el", "d": 1, "s": )" + point(d, d) + R"(, "p": )" + point(cx, cy) + "}";
}

// An elliptical mask (four Bezier quarters) about (cx, cy), added to nothing.
std::string ellipseMask(double cx, double cy, double rx, double ry) {
    // Handles of this fraction of the radius make a cubic curve follow a quarter circle closely.
    constexpr double k = 0.5523;
    // The vertices run top, right, bottom, left; both tangent lists below must keep this order.
    const std::string v = "[" + pair(cx, cy - ry) + ", " + pair(cx + rx, cy) + ", " +
                          pair(cx, cy + ry) + ", " + pair(cx - rx, cy) + "]";
    // Tangents are relative to their vertex, not to the layer. With rx = 35 the top vertex has
    // handles at about -19.3 and 19.3 along x, so "in" is the negative of "out" throughout.
    const std::string in = "[" + pair(-k * rx, 0) + ", " + pair(0, -k * ry) + ", " +
                           pair(k * rx, 0) + ", " + pair(0, k * ry) + "]";
    const std::string out = "[" + pair(k * rx, 0) + ", " + pair(0, k * ry) + ", " +
                            pair(-k * rx, 0) + ", " + pair(0, -k * ry) + "]";
    // These are members of a layer object without a leading comma, so the caller has to supply the
    // separator.
    return R"("hasMask": true, "masksProperties": [{"mode": "a", "inv": false,)"
           R"( "o": {"a": 0, "k": 100}, "x": {"a": 0, "k": 0}, "pt": {"a": 0, "k": {"c": true,)"
           R"( "v": )" +
           v + R"(, "i": )" + in + R"(, "o": )" + out + "}}}]";
}

// The first of the null layers each rigged layer hangs from; the rig of the layer numbered n
// is numbered kRigIndex + 2n and kRigIndex + 2n + 1.
constexpr int kRigIndex = 100;

// Two null layers of a rig about (x, y): the first turned 45 degrees there, the second, its
// child, turned back. A layer hanging from the second places itself relative to (x, y).
std::string rig(int ind, double x, double y) {
    // Layer 1 gets nulls 102 and 103, and layer 5 gets 110 and 111, so rigs don't collide with
    // each other or with the low numbers of the layers themselves.
    const int first = kRigIndex + 2 * ind;
    auto null = [](int index, const std::string& parent, const std::string& at, double turn) {
        return R"({"ddd": 0, "ind": )" + std::to_string(index) +
               R"(, "ty": 3, "nm": "rig", "sr": 1)" + parent + R"(, "ks": {"o": )" + value(0) +
               R"(, "r": )" + value(turn) + R"(, "p": )" + at + R"(, "a": )" + point3(0, 0) +
               R"(, "s": {"a": 0, "k": [100, 100, 100]}}, "ao": 0, "ip": 0, "op": 10, "st": 0,)"
               R"( "bm": 0})";
    };
    // The turns of 45 and -45 degrees cancel, so the pair amounts to a plain move by (x, y),
    // though a reader has to combine two rotations to find that.
    return null(first, "", point3(x, y), 45) + ", " +
           null(first + 1, R"(, "parent": )" + std::to_string(first), point3(0, 0), -45);
}

// The parent entry of a layer hanging from its rig.
std::string rigParent(int ind) {
    // This names the second null; hanging from the first would leave the layer turned by 45
    // degrees.
    return R"(, "parent": )" + std::to_string(kRigIndex + 2 * ind + 1);
}

// The object is left open for the caller to add its own members and the closing brace.
std::string layerHead(int ind, int ty, const char* name) {
    return R"({"ddd": 0, "ind": )" + std::to_string(ind) + R"(, "ty": )" + std::to_string(ty) +
           R"(, "nm": ")" + name + R"(", "sr": 1, )" + kBodymovinLayerTransform +
           R"(, "ao": 0, "ip": 0, "op": 10, "st": 0, "bm": 0)";
}

// A shape layer whose shapes lie where they are drawn; rigged about (c, c), it hangs from its
// rig and is placed back by -c.
std::string shapeLayer(int ind, const char* name, const std::string& shapes,
                       const std::string& extra = "", const double* rigAt = nullptr) {
    if (rigAt == nullptr)
        return layerHead(ind, 4, name) + extra + R"(, "shapes": [)" + shapes + "]}";
    // The position (-c, -c) undoes the rig's move: with c = 200, a shape at x = 200 goes to 0 and
    // back to 200. The rig's two nulls follow in the same string, so the result is three layers,
    // not one.
    const double c = *rigAt;
    return R"({"ddd": 0, "ind": )" + std::to_string(ind) + R"(, "ty": 4, "nm": ")" + name +
           R"(", "sr": 1)" + rigParent(ind) + R"(, "ks": {"o": )" + value(100) + R"(, "r": )" +
           value(0) + R"(, "p": )" + point3(-c, -c) + R"(, "a": )" + point3(0, 0) +
           R"(, "s": {"a": 0, "k": [100, 100, 100]}}, "ao": 0, "ip": 0, "op": 10, "st": 0,)"
           R"( "bm": 0)" +
           extra + R"(, "shapes": [)" + shapes + "]}, " + rig(ind, c, c);
}

// The innermost precomposition's layers about its centre c, top first.
std::string content(const WindowedPrecomp& file, double c) {
    std::string layers;
    int ind = 1;
    // Each layer's text is built from the current number before the call raises it, so options
    // that are off leave no gaps in the numbering. The nulls of a rig are not counted.
    auto add = [&](const std::string& layer) {
        layers += std::string(layers.empty() ? "" : ", ") + layer;
        ++ind;
    };
    if (file.text) {
        // The font name here must match the "fName" in the font list that WindowedPrecompJson()
        // writes under the same option.
        add(R"({"ddd": 0, "ind": )" + std::to_string(ind) +
            R"(, "ty": 5, "nm": "text", "sr": 1, "ip": 0, "op": 10, "st": 0, "bm": 0,)"
            R"( "ks": {"a": {"a": 0, "k": [0, 0, 0]}, "p": )" +
            point3(c - 110, c + 150) +
            R"(}, "t": {"d": {"k": [{"t": 0, "s": {"t": "Ag", "s": 40, "f": "DejaVuSansMono",)"
            R"( "fc": [1, 1, 1], "j": 0}}]}, "p": {}, "m": {"g": 1, "a": {"k": [0, 0]}}, "a": []}})");
    }
    // Rigged shape layers bring their nulls after them, which would part a matte from the
    // layer it cuts: the matted pair is never rigged.
    const double* rigAt = file.nulls ? &c : nullptr;
    if (file.matte) {
        // The matte comes directly above the layer it cuts, so the 90 x 90 square shows only
        // within a circle of diameter 70.
        add(shapeLayer(ind, "matte",
                       group(ellipse(c + 130, c + 120, 70) + ", " + fill("[1, 1, 1, 1]")),
                       R"(, "td": 1)"));
        add(shapeLayer(ind, "matted",
                       group(rect(c + 130, c + 120, 90, 90) + ", " + fill("[1, 1, 1, 1]")),
                       R"(, "tt": 1)"));
    }
    if (file.maskedShape) {
        // The mask is 70 x 50 about the centre of an 80 x 40 rectangle, so it trims the left and
        // right ends and the corners, while the middles of the long sides stay straight.
        add(shapeLayer(ind, "masked shape",
                       group(rect(c + 60, c - 70, 80, 40) + ", " + fill("[0, 0, 1, 1]")),
                       ", " + ellipseMask(c + 60, c - 70, 35, 25), rigAt));
    }
    if (file.maskedSolid) {
        // A solid's own pixels run from its top-left corner, placed by its position.
        const std::string head = R"({"ddd": 0, "ind": )" + std::to_string(ind) +
                                 R"(, "ty": 1, "nm": "solid", "sr": 1, "ks": {"o": )" + value(100) +
                                 R"(, "r": )" + value(0) + R"(, "p": )" + point3(c - 180, c + 30) +
                                 R"(, "a": )" + point3(0, 0) +
                                 R"(, "s": {"a": 0, "k": [100, 100, 100]}}, "ao": 0, "ip": 0,)"
                                 R"( "op": 10, "st": 0, "bm": 0, "sc": "#ffff00", "sw": 120,)"
                                 R"( "sh": 80, )";
        // The mask is in the solid's own pixels: centred at (60, 40) in 120 x 80, it stays 5
        // pixels from the sides and 10 from the top and bottom.
        add(head + ellipseMask(60, 40, 55, 30) + "}");
    }
    // This layer is added whatever the options, so the innermost level is never empty. The red
    // square is listed first and so lies over the green ring, whose stroke of 8 on a radius of 100
    // reaches 104 from the centre.
    add(shapeLayer(
        ind, "shapes",
        group(rect(c, c, 60, 60) + ", " + fill("[1, 0, 0, 1]")) + ", " +
            group(ellipse(c, c, 200) +
                  R"(, {"ty": "st", "c": {"a": 0, "k": [0, 1, 0, 1]},)"
                  R"( "o": {"a": 0, "k": 100}, "w": {"a": 0, "k": 8}, "lc": 1, "lj": 1})"),
        "", rigAt));
    // A null draws nothing; what it adds is a layer flagged as 3D in this composition.
    if (file.whole)
        add(R"({"ddd": 1, "ind": )" + std::to_string(ind) +
            R"(, "ty": 3, "nm": "3D null", "sr": 1, "ks": {}, "ao": 0, "ip": 0,)"
            R"( "op": 10, "st": 0, "bm": 0})");
    return layers;
}

// The layer of a precomposition that shows the next one, centre on centre, turned.
std::string showingNext(const WindowedPrecomp& file, const std::string& id, bool null) {
    // Dividing by 2.0 keeps the half pixel of an odd size: 401 gives 200.5.
    const double c = file.size / 2.0;
    // Rigged, the layer hangs from nulls at (c, c) and lies at their place.
    const double at = file.nulls ? 0.0 : c;
    // The id serves as both name and "refId", and must equal the id of an asset. With the anchor
    // at (c, c) the turn goes about the centre of the picture shown, which lands on the centre of
    // this one.
    std::string layer = R"({"ddd": 0, "ind": 1, "ty": 0, "nm": ")" + id + R"(", "refId": ")" + id +
                        R"(", "sr": 1)" + (file.nulls ? rigParent(1) : "") + R"(, "ks": {"o": )" +
                        value(100) + R"(, "r": )" + value(file.turn) + R"(, "p": )" +
                        point3(at, at) + R"(, "a": )" + point3(c, c) +
                        R"(, "s": {"a": 0, "k": [100, 100, 100]}}, "ao": 0, "w": )" +
                        std::to_string(file.size) + R"(, "h": )" + std::to_string(file.size) +
                        R"(, "ip": 0, "op": 10, "st": 0, "bm": 0})";
    // The rig is numbered for layer 1, matching rigParent(1) above. Other levels reuse these
    // numbers, as layer numbers count within one composition.
    if (file.nulls) layer += ", " + rig(1, c, c);
    if (null)
        layer += R"(, {"ddd": 1, "ind": 2, "ty": 3, "nm": "3D null", "sr": 1, "ks": {}, "ao": 0,)"
                 R"( "ip": 0, "op": 10, "st": 0, "bm": 0})";
    return layer;
}

}  // namespace

std::string WindowedPrecompJson(const WindowedPrecomp& file) {
    const double c = file.size / 2.0;
    std::string assets;
    // With three levels, level 1 shows level 2, level 2 shows level 3, and level 3 holds the
    // content. At least one level is needed, because the main composition refers to "level 1".
    for (int i = 1; i <= file.levels; ++i) {
        const std::string layers =
            i < file.levels ? showingNext(file, "level " + std::to_string(i + 1), file.whole)
                            : content(file, c);
        assets += std::string(i > 1 ? ", " : "") + R"({"id": "level )" + std::to_string(i) +
                  R"(", "w": )" + std::to_string(file.size) + R"(, "h": )" +
                  std::to_string(file.size) + R"(, "layers": [)" + layers + "]}";
    }
    // Rigged, the layer hangs from nulls at (x, y) and moves from their place.
    const double x = file.nulls ? 0.0 : file.x;
    const double y = file.nulls ? 0.0 : file.y;
    // With a drift the position gets two keyframes with straight-line easing, so a drift of 18
    // from frame 0 to frame 9 moves the layer 2 pixels a frame. Without one it stays a fixed
    // value.
    const std::string position =
        file.drift != 0.0
            ? R"({"a": 1, "k": [{"t": 0, "s": [)" + JsonNumber(x) + ", " + JsonNumber(y) +
                  R"(, 0], "o": {"x": 0, "y": 0}, "i": {"x": 1, "y": 1}}, {"t": 9, "s": [)" +
                  JsonNumber(x + file.drift) + ", " + JsonNumber(y) + ", 0]}]}"
            : point3(x, y);
    // The anchor is the precomposition's centre, so scale (in percent) and rotation leave that
    // centre at the given position. The object stays open until the optional mask has been added.
    std::string shown = R"({"ddd": 0, "ind": 1, "ty": 0, "nm": "shown", "refId": "level 1",)"
                        R"( "sr": 1)" +
                        std::string(file.nulls ? rigParent(1) : "") + R"(, "ks": {"o": )" +
                        value(100) + R"(, "r": )" + value(file.rotation) + R"(, "p": )" + position +
                        R"(, "a": )" + point3(c, c) + R"(, "s": {"a": 0, "k": [)" +
                        JsonNumber(file.scale) + ", " + JsonNumber(file.scale) +
                        R"(, 100]}}, "ao": 0, "w": )" + std::to_string(file.size) + R"(, "h": )" +
                        std::to_string(file.size) + R"(, "ip": 0, "op": 10, "st": 0, "bm": 0)";
    // The mask is in the layer's own coordinates, so it scales and turns along with the layer.
    if (file.layerMask) shown += ", " + ellipseMask(c, c, 150, 110);
    shown += "}";
    // The rig carries the real position, while the layer's own starts from 0; using file.x in both
    // places would move it twice.
    if (file.nulls) shown += ", " + rig(1, file.x, file.y);
    const std::string fonts =
        file.text
            ? R"(, "fonts": {"list": [{"fName": "DejaVuSansMono", "fFamily": "DejaVu Sans Mono",)"
              R"( "fStyle": "Book", "fPath": "fonts/mono.ttf", "ascent": 75}]})"
            : "";
    // Ten frames at 10 a second make one second, with frame 9 the last one shown, where the drift
    // ends.
    return R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": 10, "w": )" + std::to_string(file.mainWidth) +
           R"(, "h": )" + std::to_string(file.mainHeight) +
           R"(, "nm": "windowed precomposition", "ddd": 0, "assets": [)" + assets + "]" + fonts +
           R"(, "layers": [)" + shown + "]}";
}

}  // namespace TolvaneTest
