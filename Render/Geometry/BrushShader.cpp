/*
 * Turns a brush's style into a set of feature bits and assembles from them the GLSL source of the
 * program that paints it. The style picks a row of a table, and coverage adds one more bit. The
 * constructor passes the same bits to both source builders and hands the two strings to the base
 * class. The fragment text grows in a fixed order: declarations, paint coordinate, one paint
 * branch, then output, so each branch relies on the uniforms that its bits declared earlier.
 */
#include "Render/Geometry/BrushShader.h"

#include "Render/Geometry/Brush.h"

namespace Tolvane::Core {

namespace {

// Features of each brush style, by style code.
constexpr int32_t kStyleFeatures[] = {0x300, 0x602, 0x604, 0x608, 0xA20, 0xA40, 0xA80, 0x1000};

// Blends colour over the stops in insertion order up to t. GLSL ES 1.00 loops need constant
// bounds, hence the break.
const char kStopBlend[] =
    "    color = ucolors[0];\n"
    "    for (int i = 1; i < 21; ++i) {\n"
    "        if (i >= numColors) break;\n"
    "        color = mix(color, ucolors[i], smoothstep(ucolorStops[i - 1], ucolorStops[i], t));\n"
    "    }\n";

}  // namespace

// The source builders are static and take the bits as an argument because they run before
// mFeatures is set.
BrushShader::BrushShader(int32_t features)
    : GLShader(formVertexString(features), formFragmentString(features), false),
      mFeatures(features) {
    // Attribute locations take effect at link time, so they are registered here, ahead of the
    // build on first use.
    addAttributeBinding("avertex", 0);
    addAttributeBinding("atcoord", 1);
}

BrushShader::~BrushShader() = default;

std::unique_ptr<BrushShader> BrushShader::create(int32_t features) {
    return std::make_unique<BrushShader>(features);
}

int32_t BrushShader::getBrushShaderFeatures(const Brush* brush, bool antiAlias) {
    int32_t features = 0;
    if (brush) {
        const int32_t style = brush->getStyle();
        // The range check keeps the table index valid. Style 4 gives 0xA20, that is 0x800 + 0x200
        // + 0x20: stops, colours and complex linear. A null brush or unknown style leaves 0, which
        // paints plain white.
        if (style >= 0 && style <= kBrushImagePattern) features = kStyleFeatures[style];
    }
    if (antiAlias) features |= kAntiAlias;
    return features;
}

std::string BrushShader::formVertexString(int32_t /*features*/) {
    return "attribute vec3 avertex;\n"
           "attribute vec3 atcoord;\n"
           "uniform mat4 umvp;\n"
           "uniform vec2 viewPort;\n"
           "varying vec2 vtcoord;\n"
           "varying vec2 vpos;\n"
           "void main() {\n"
           "    vtcoord = atcoord.xy;\n"
           "    vpos = avertex.xy;\n"
           "    vec4 position = umvp * vec4(avertex.xy, 0.0, 1.0);\n"
           "    position = vec4(position.x, - position.y, position.zw);\n"
           "    gl_Position = position;\n"
           "}\n";
}

std::string BrushShader::formFragmentString(int32_t f) {
    std::string s = "varying vec2 vtcoord;\nvarying vec2 vpos;\n";
    if (!(f & kStencilOnly)) {
        // These names are macros, so a local called radius or alpha in the shader body would be
        // rewritten into a ufrag access.
        s += "uniform vec3 ufrag[3];\n"
             "#define extent ufrag[0].xy\n"
             "#define strokeMult ufrag[0].z\n"
             "#define tex_type ufrag[1].x\n"
             "#define complexPoint ufrag[1].yz\n"
             "#define radius ufrag[2].x\n"
             "#define numColors int(ufrag[2].y)\n"
             "#define alpha ufrag[2].z\n";
    }
    if (f & kAntiAlias) {
        // Coverage is 0 at vtcoord.x 0 and 1 and rises towards the middle: with strokeMult 4, x =
        // 0.05 gives 0.4 and x = 0.125 already gives 1.
        s += "#define stroke_mask (min(1.0, (1.0-abs(vtcoord.x*2.0-1.0))*strokeMult) * min(1.0, "
             "vtcoord.y))\n";
    }
    // The 21 here, in ucolorStops and in the blend loop must change together with
    // Brush::kMaxStops.
    if (f & kColors) s += "uniform vec4 ucolors[21];\n";
    if (f & kImagePattern) s += "uniform sampler2D tex;\nuniform float flip_tex;\n";
    if (f & (kPaintMatrix | kColorStops | kImagePattern)) s += "uniform mat4 paintMat;\n";
    if (f & kColorStops) s += "uniform float ucolorStops[21];\n";
    s += "void main() {\n    vec4 color = vec4(1.0);\n";
    if (f & (kPaintMatrix | kColorStops | kImagePattern))
        s += "    vec2 pt = (paintMat * vec4(vpos, 0.0, 1.0)).xy;\n";
    if (f & kSimpleLinear) {
        // t is 0 at complexPoint and 1 at extent; abs mirrors the gradient behind complexPoint.
        s += "    vec2 r = complexPoint - extent;\n"
             "    float t = abs(dot(complexPoint - pt, r)) / dot(r, r);\n"
             "    color = mix(ucolors[0], ucolors[1], smoothstep(0.0, 1.0, t));\n";
    } else if (f & kSimpleRadial) {
        s += "    color = mix(ucolors[0], ucolors[1], smoothstep(0.0, 1.0, distance(vpos, "
             "complexPoint) / radius));\n";
    } else if (f & kSimpleSweep) {
        // The factor is 1/(2 pi), making the angle a fraction of a turn; fract wraps the negative
        // half, so -0.25 becomes 0.75.
        s += "    vec2 sweep = pt - complexPoint;\n"
             "    highp float index = atan(sweep.y, sweep.x) * 0.15915494309;\n"
             "    color = mix(ucolors[0], ucolors[1], clamp(fract(index), 0.0, 1.0));\n";
    } else if (f & kComplexLinear) {
        s += "    vec2 r = complexPoint - extent;\n"
             "    float t = dot(complexPoint - pt, r) / dot(r, r);\n";
        s += kStopBlend;
    } else if (f & kComplexRadial) {
        // cut is the distance from the focus (extent) through pt to the circle. With centre (0,0),
        // radius 5, focus (3,0) and pt (4,0), cut is 2 and t is 0.5. A focus inside the circle
        // keeps the square root real.
        s += "    vec2 fd = extent - complexPoint;\n"
             "    vec2 d = extent - pt;\n"
             "    vec2 dn = normalize(vec2(-d.y, d.x));\n"
             "    float fdn = dot(fd, dn);\n"
             "    float cut = sqrt(radius * radius - fdn * fdn) + dot(fd, d) / length(d);\n"
             "    float t = min(1.0, length(d) / cut);\n";
        s += kStopBlend;
    } else if (f & kComplexSweep) {
        s += "    vec2 sweep = pt - complexPoint;\n"
             "    highp float index = atan(sweep.y, sweep.x) * 0.15915494309;\n"
             "    float t = clamp(fract(index), 0.0, 1.0);\n";
        s += kStopBlend;
    } else if (f & kSolid) {
        s += "    color = ucolors[0];\n";
    } else if (f & kImagePattern) {
        // mod also wraps negative coordinates: -10 in a tile 40 wide gives 0.75. A positive
        // flip_tex samples at 1 - t.y, a negative one at t.y.
        s += "    vec2 t = mod(pt, extent) / extent;\n"
             "    color = texture2D(tex, vec2(t.x, (1.0 - t.y) * sign(flip_tex) + step(flip_tex, "
             "0.0)));\n";
    }
    if (f & kAntiAlias) {
        s += "    gl_FragColor = vec4(color.rgb, color.a * stroke_mask * alpha);\n";
    } else if (f & kStencilOnly) {
        s += "    gl_FragColor = vec4(1.0);\n";
    } else {
        s += "    gl_FragColor = vec4(color.rgb, alpha);\n";
    }
    s += "}\n";
    return s;
}

}  // namespace Tolvane::Core
