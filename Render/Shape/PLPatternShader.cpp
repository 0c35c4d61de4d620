#include "Render/Shape/PLPatternShader.h"

#include "Render/GPU/CoverageCanvas.h"
#include "Render/GPU/Shaders/ShaderSources.h"

namespace Tolvane::Core {

namespace {

const char kVertex[] =
    "attribute vec2 avertex;\n"
    "attribute vec2 atcoord;\n"
    "uniform mat4 umvp;\n"
    "uniform mat3 local;\n"
    "varying vec2 vtcoord;\n"
    "varying vec2 vpos;\n"
    "void main() {\n"
    "    vtcoord = atcoord;\n"
    "    vec4 position = umvp * vec4(avertex, 0.0, 1.0);\n"
    "    position = vec4(position.x, - position.y, position.zw);\n"
    "    gl_Position = position;\n"
    "    vpos = (local * vec3(avertex, 1.0)).xy;\n"
    "}\n";

// A linear gradient's parameter is an affine function of the position, so the vertex stage
// works it out and the rasteriser interpolates it exactly: t is the projection of the paint
// position on the start-to-end line over that line's squared length, mapped onto the ramp.
// Every fragment is left with one texture read.
const char kLinearVertex[] =
    "attribute vec2 avertex;\n"
    "attribute vec2 atcoord;\n"
    "uniform mat4 umvp;\n"
    "uniform mat3 local;\n"
    "uniform mat3 paintMat;\n"
    "uniform vec3 ulinear[2];\n"
    "uniform vec2 urampMap;\n"
    "varying vec2 vtcoord;\n"
    "varying float vramp;\n"
    "void main() {\n"
    "    vtcoord = atcoord;\n"
    "    vec4 position = umvp * vec4(avertex, 0.0, 1.0);\n"
    "    gl_Position = vec4(position.x, - position.y, position.zw);\n"
    "    vec2 pt = (paintMat * vec3((local * vec3(avertex, 1.0)).xy, 1.0)).xy;\n"
    "    vec2 start = ulinear[0].xy;\n"
    "    vec2 r = ulinear[1].xy - start;\n"
    "    float t = dot(pt - start, r) / max(dot(r, r), 1e-12);\n"
    "    vramp = t * urampMap.x + urampMap.y;\n"
    "}\n";

// The band's coverage, from vtcoord and strokeMult.
const char kCoverage[] =
    "#define stroke_mask (min(1.0, (1.0-abs(vtcoord.x*2.0-1.0))*strokeMult) * min(1.0, "
    "vtcoord.y))\n"
    // Every ring of the mesh keeps the shape on the side of its band where vtcoord.x is 1.
    "#define BAND_RAMP (vtcoord.x * min(1.0, vtcoord.y))\n";

const char kCommon[] =
    "varying vec2 vtcoord;\n"
    "varying vec2 vpos;\n"
    "uniform float strokeMult;\n"
    "uniform float bandRamp;\n"
    "uniform vec3 ufrag[3];\n"
    "#define extent ufrag[0].xy\n"
    "#define edgeType ufrag[0].z\n"
    "#define complexPoint ufrag[1].xy\n"
    "#define radius ufrag[1].z\n"
    "#define alpha ufrag[2].x\n"
    "#define numColors int(ufrag[2].y + 0.5)\n"
    "#define numOpacity int(ufrag[2].z + 0.5)\n";

// Gradients look their colour up in the ramp texture (PLGradientRamp): texture coordinate
// t * urampMap.x + urampMap.y.
const char kGradientDecl[] =
    "uniform sampler2D uramp;\n"
    "uniform vec2 urampMap;\n"
    "uniform mat3 paintMat;\n";

const char kStopBlend[] =
    "    vec4 color = texture2D(uramp, vec2(t * urampMap.x + urampMap.y, 0.5));\n";

const char kEnd[] =
    "#ifdef CANVAS_COVERAGE\n"
    "    float stroke_mask_a = canvasCoverage();\n"
    "    if (stroke_mask_a <= 0.0) discard;\n"
    "#else\n"
    "    float stroke_mask_a = step(strokeMult, 0.0) +\n"
    "                          step(0.0, strokeMult) * mix(stroke_mask, BAND_RAMP, bandRamp);\n"
    "#endif\n"
    "#if MATTE_TYPE != 0\n"
    "    stroke_mask_a *= trackMatte();\n"
    "#endif\n"
    "    PAINT_OUT(vec4(color.rgb, color.a * alpha * stroke_mask_a));\n"
    "}\n";

// The paint as it is, or laid over (under) the pixel it lands on, read back by framebuffer
// fetch: straight colour, top over bottom.
const char kPlainOut[] = "#define PAINT_OUT(p) gl_FragColor = p\n";
const char kOverOut[] = "#define PAINT_OUT(p) gl_FragColor = straightOver(p, gl_LastFragData[0])\n";
const char kUnderOut[] =
    "#define PAINT_OUT(p) gl_FragColor = straightOver(gl_LastFragData[0], p)\n";

// The solid paints of a batch (PLPaintBatch): each vertex names its paint's index in the batch
// and whether it is of the paint's band. The paint's transform (four columns), colour and alpha
// and the depth of its level (as a clip-space z, the transform being flat) are read from arrays
// by that index; what the solid program takes from uniforms reaches the fragment stage as
// varyings of one value across every triangle, which interpolate to that value. The band's
// strokeMult and bandRamp are those PLPainter::drawOver sets for it, the triangles' those that
// paint fully.
std::string batchVertex() {
    const std::string paints = std::to_string(PLPatternShader::kBatchPaints);
    return "attribute vec2 avertex;\n"
           "attribute vec2 atcoord;\n"
           "attribute vec2 apaint;\n"
           "uniform vec4 umvp[" +
           std::to_string(4 * PLPatternShader::kBatchPaints) +
           "];\n"
           "uniform vec4 ucolors[" +
           paints +
           "];\n"
           "uniform vec2 upaint[" +
           paints +
           "];\n"
           "varying vec2 vtcoord;\n"
           "varying vec4 vcolor;\n"
           "varying vec3 vparams;\n"
           "void main() {\n"
           "    int i = int(apaint.x + 0.5);\n"
           "    vtcoord = atcoord;\n"
           "    mat4 mvp = mat4(umvp[4 * i], umvp[4 * i + 1], umvp[4 * i + 2], umvp[4 * i + 3]);\n"
           "    vec4 position = mvp * vec4(avertex, 0.0, 1.0);\n"
           "    gl_Position = vec4(position.x, - position.y, upaint[i].y, position.w);\n"
           "    vcolor = ucolors[i];\n"
           "    vparams = apaint.y > 0.5 ? vec3(upaint[i].x, 0.5, 1.0) : vec3(upaint[i].x, -1.0, "
           "0.0);\n"
           "}\n";
}

std::string batchFragment() {
    std::string s = kPlainOut;
    s += "#define MATTE_TYPE 0\n";
    s += kCoverage;
    s += "varying vec2 vtcoord;\n"
         "varying vec4 vcolor;\n"
         "varying vec3 vparams;\n"
         "#define alpha vparams.x\n"
         "#define strokeMult vparams.y\n"
         "#define bandRamp vparams.z\n"
         "void main() {\n"
         "    vec4 color = vcolor;\n";
    s += kEnd;
    return s;
}

std::string fragmentFor(int32_t type, PLPaintBlend blend, int matteType, bool coverage) {
    if (type == kPLShaderSolidBatch) return batchFragment();
    std::string s;
    if (blend == PLPaintBlend::kPlain) {
        s = kPlainOut;
    } else {
        s = "#extension GL_EXT_shader_framebuffer_fetch : require\n";
        s += Render_GPU_Shaders_StraightOver_glsl;
        s += blend == PLPaintBlend::kOver ? kOverOut : kUnderOut;
    }
    s += "#define MATTE_TYPE " + std::to_string(matteType) + "\n";
    s += Render_GPU_Shaders_TrackMatte_glsl;
    if (coverage) {
        s += "#define CANVAS_COVERAGE 1\n";
        s += CoverageCanvas::SampleSource();
    }
    s += kCoverage;
    s += kCommon;
    switch (type) {
        case kPLShaderSolid:
            s += "uniform vec4 ucolors[21];\n"
                 "void main() {\n"
                 "    vec4 color = ucolors[0];\n";
            break;
        case kPLShaderLinear:
            s += "uniform sampler2D uramp;\n"
                 "varying float vramp;\n"
                 "void main() {\n"
                 "    vec4 color = texture2D(uramp, vec2(vramp, 0.5));\n";
            break;
        case kPLShaderSweep:
            s += kGradientDecl;
            s += "void main() {\n"
                 "    vec2 pt = (paintMat * vec3(vpos, 1.0)).xy;\n"
                 "    vec2 s = pt - complexPoint;\n"
                 "    highp float index = atan(s.y, s.x) * 0.15915494309;\n"
                 "    float t = clamp(index - floor(index), 0.0, 1.0);\n";
            s += kStopBlend;
            break;
        case kPLShaderRadial:
            s += kGradientDecl;
            // t is the distance from the focal point to pt over the distance from the focal
            // point to the circle along the same ray.
            s += "void main() {\n"
                 "    vec2 pt = (paintMat * vec3(vpos, 1.0)).xy;\n"
                 "    vec2 fd = extent - complexPoint;\n"
                 "    vec2 d = extent - pt;\n"
                 "    float dl = length(d);\n"
                 "    float t = 0.0;\n"
                 "    if (dl > 1e-6) {\n"
                 "        vec2 n = vec2(-d.y, d.x);\n"
                 "        float h = abs(dot(fd, n) / dl);\n"
                 "        float f = abs(dot(fd, d) / dl);\n"
                 "        float s = dot(d, fd) <= 0.0 ? -1.0 : 1.0;\n"
                 "        float cut = sqrt(max(radius * radius - h * h, 0.0)) + s * f;\n"
                 "        t = cut > 1e-6 ? dl / cut : 1.0;\n"
                 "    }\n";
            s += kStopBlend;
            break;
        case kPLShaderImage:
            s += "uniform sampler2D tex;\n"
                 "uniform lowp float flip_tex;\n"
                 "uniform mat3 paintMat;\n"
                 "void main() {\n"
                 "    vec2 pt = (paintMat * vec3(vpos, 1.0)).xy;\n"
                 "    vec2 u = pt / extent;\n"
                 "    vec2 t = u;\n"
                 "    bool outside = false;\n"
                 "    if (edgeType < 0.5) {\n"
                 "        outside = u.x < 0.0 || u.y < 0.0 || u.x > 1.0 || u.y > 1.0;\n"
                 "    } else if (edgeType < 1.5) {\n"
                 "        t = clamp(u, 0.0, 1.0);\n"
                 "    } else if (edgeType < 2.5) {\n"
                 "        t = mod(u, 1.0);\n"
                 "    } else {\n"
                 "        t = mod(u, 1.0);\n"
                 "        vec2 m = mod(u, 2.0);\n"
                 "        if (m.x >= 1.0) t.x = 1.0 - t.x;\n"
                 "        if (m.y >= 1.0) t.y = 1.0 - t.y;\n"
                 "    }\n"
                 "    vec4 color = outside ? vec4(0.0) : texture2D(tex, vec2(t.x, (1.0 - t.y) * "
                 "sign(flip_tex) + step(flip_tex, 0.0)));\n";
            break;
        default:
            return "void main() {\n    gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0);\n}\n";
    }
    s += kEnd;
    return s;
}

}  // namespace

PLPatternShader::PLPatternShader(int32_t type, PLPaintBlend blend, int matteType, bool coverage)
    : mType(type),
      mVertex(type == kPLShaderSolidBatch ? batchVertex()
              : type == kPLShaderLinear   ? kLinearVertex
                                          : kVertex),
      mFragment(fragmentFor(type, blend, matteType < 0 || matteType > kMaxMatteType ? 0 : matteType,
                            coverage)) {}

std::shared_ptr<PLPatternShader> PLPatternShader::Create(int32_t type, PLPaintBlend blend,
                                                         int matteType, bool coverage) {
    return std::make_shared<PLPatternShader>(type, blend, matteType, coverage);
}

std::shared_ptr<PLPatternShader> PLPatternShader::CreateShaderByPattern(int32_t patternType,
                                                                        PLPaintBlend blend,
                                                                        int matteType,
                                                                        bool coverage) {
    switch (patternType) {
        case 0:
            return Create(kPLShaderSolid, blend, matteType, coverage);
        case 1:
            return Create(kPLShaderImage, blend, matteType, coverage);
        default:
            return nullptr;
    }
}

std::shared_ptr<PLPatternShader> PLPatternShader::CreateShaderByGradient(int32_t gradientType,
                                                                         PLPaintBlend blend,
                                                                         int matteType,
                                                                         bool coverage) {
    switch (gradientType) {
        case 1:
            return Create(kPLShaderLinear, blend, matteType, coverage);
        case 2:
            return Create(kPLShaderRadial, blend, matteType, coverage);
        case 3:
            return Create(kPLShaderSweep, blend, matteType, coverage);
        default:
            return nullptr;
    }
}

}  // namespace Tolvane::Core
