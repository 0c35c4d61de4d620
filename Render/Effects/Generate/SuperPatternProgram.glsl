// @piece vertex
attribute vec2 position;
attribute vec2 input_grid;
attribute vec2 input_origin;
uniform vec2 viewPort;
varying vec2 grid;
varying vec2 origin;

// Positions are canvas pixels with y downward; pixel (0, 0) is the top-left corner.
void main() {
    vec2 halfSize = viewPort * 0.5;
    vec2 vertex = vec2(position.x - halfSize.x, halfSize.y - position.y);
    gl_Position = vec4(vertex / halfSize, 0.0, 1.0);
    grid = input_grid;
    origin = input_origin;
}
// @piece base
#define SQRT_2 1.4142135623730951
varying vec2 grid;
varying vec2 origin;
uniform vec4 contentColor;
uniform vec2 shapeSize;
uniform vec2 mirror;
uniform vec2 gridSpace;
uniform vec2 viewPort;
uniform float edgeSize;
uniform float opacity;
uniform float opacityRandom;
uniform float opacityRandomSeed;
uniform float rotation;
uniform float rotationRandom;
uniform float rotationRandomSeed;
uniform float scale;
uniform float scaleRandom;
uniform float scaleRandomSeed;
uniform vec2 offsetTrans;
uniform float offsetDirection;
uniform float offsetRandom;
uniform float offsetRandomSeed;
uniform float dissolveFeather;
uniform float dissolveTransitionPercent;
uniform float linearTransitionAngle;
uniform vec2 linearTransitionStartPoint;
uniform vec4 linearTransitionCorner;
uniform float affectRandomSeed;
uniform sampler2D videoTexture;
uniform lowp float flip;
uniform vec2 textureSize;

// Where a fragment samples its cell's content, in canvas pixels, and how the cell is faded.
struct ShapeSample {
    vec2 samplePos;
    vec2 sampleRectOrigin;
    vec2 grid;
    float edgeSize;
    float opacity;
};

float affectValue(vec2 center);
vec2 getUV(ShapeSample s);
vec4 readContentColor(vec2 uv, float edge);
vec4 getColor(ShapeSample s);

float nrand(vec2 n) {
    return fract(sin(dot(n, vec2(12.9898, 78.233))) * 43758.5453);
}

float affectRand(vec2 co) {
    return nrand(co + 0.07 * fract(0.12 * affectRandomSeed));
}

float srand(vec2 co, float seed) {
    return nrand(co + 0.07 * fract(3.1415 * seed));
}

mat2 rotate(float a) {
    return mat2(cos(a), -sin(a), sin(a), cos(a));
}

float pointToLineLength(vec2 p, vec2 p0, vec2 p1) {
    vec2 v = p1 - p0;
    vec2 w = p - p0;
    float b = dot(w, v) / dot(v, v);
    return distance(p, p0 + b * v);
}

// 1 inside [0, 1) x [0, 1), else 0.
float pixelStrength(vec2 pos) {
    return step(0.0, pos.x) * (1.0 - step(1.0, pos.x)) * step(0.0, pos.y) *
           (1.0 - step(1.0, pos.y));
}

// Mirrors a point inside its cell in odd columns (odd rows) when the mirror uniform asks for it.
vec2 mirrorInRect(vec2 g, vec2 inPos, vec2 o, vec2 size) {
    vec2 border = o + size;
    inPos.x = mix(inPos.x, border.x - (inPos.x - o.x), mirror.x * mod(g.x, 2.0));
    inPos.y = mix(inPos.y, border.y - (inPos.y - o.y), mirror.y * mod(g.y, 2.0));
    return inPos;
}

vec2 getUVS(ShapeSample s) {
    return (mirrorInRect(s.grid, s.samplePos, s.sampleRectOrigin, shapeSize) - s.sampleRectOrigin) /
           shapeSize;
}

void getRawSample(vec2 pixLoc, inout ShapeSample s) {
    vec2 center = origin + shapeSize * 0.5;
    float affect = affectValue(center);
    vec2 translate = affect * offsetTrans;
    vec2 offsetR =
        vec2(mix(1.0, offsetDirection, step(0.5, srand(s.grid * 0.298, offsetRandomSeed))),
             mix(1.0, offsetDirection, step(0.5, srand(s.grid * 0.531, offsetRandomSeed))));
    float tr = offsetRandom * srand(s.grid, offsetRandomSeed);
    translate -= translate * tr;
    translate *= offsetR;
    pixLoc -= center + translate;
    float r = affect * rotation;
    r -= r * rotationRandom * srand(s.grid * 3.0, rotationRandomSeed);
    float sc = affect * scale;
    sc -= sc * scaleRandom * srand(s.grid * 3.0, scaleRandomSeed);
    sc += 1.0;
    // A magnification of 0 shrinks the content to a point: kept off the division by zero.
    if (abs(sc) < 1.0e-4) sc = 1.0e-4;
    pixLoc = rotate(r) * pixLoc * (1.0 / sc) + center;
    s.edgeSize = edgeSize * abs(1.0 / sc);
    s.opacity = affect * opacity;
    s.opacity -= s.opacity * opacityRandom * srand(s.grid * 2.0, opacityRandomSeed);
    s.samplePos = pixLoc;
    s.sampleRectOrigin = origin;
}

void main() {
    ShapeSample s;
    // The column and row are whole numbers; rounding keeps interpolation from blurring them.
    s.grid = floor(grid + 0.5);
    getRawSample(vec2(gl_FragCoord.x, viewPort.y - gl_FragCoord.y), s);
    gl_FragColor = getColor(s);
}
// @piece uvFit
vec2 getUV(ShapeSample s) {
    vec2 m = mirrorInRect(s.grid, s.samplePos, s.sampleRectOrigin, shapeSize);
    float k = min(shapeSize.x / textureSize.x, shapeSize.y / textureSize.y);
    vec2 realSize = textureSize * k;
    vec2 offset = (shapeSize - realSize) * 0.5;
    return (m - (s.sampleRectOrigin + offset)) / realSize;
}
// @piece uvFill
vec2 getUV(ShapeSample s) {
    vec2 m = mirrorInRect(s.grid, s.samplePos, s.sampleRectOrigin, shapeSize);
    float k = max(shapeSize.x / textureSize.x, shapeSize.y / textureSize.y);
    vec2 realSize = textureSize * k;
    vec2 offset = (shapeSize - realSize) * 0.5;
    return (m - (s.sampleRectOrigin + offset)) / realSize;
}
// @piece uvStretch
vec2 getUV(ShapeSample s) {
    vec2 m = mirrorInRect(s.grid, s.samplePos, s.sampleRectOrigin, shapeSize);
    return (m - s.sampleRectOrigin) / shapeSize;
}
// @piece uvCanvas
vec2 getUV(ShapeSample s) {
    vec2 spaced = s.grid * gridSpace;
    return mirrorInRect(s.grid, s.samplePos - spaced, s.sampleRectOrigin - spaced, shapeSize) /
           viewPort;
}
// @piece circle
vec4 readContentColor(vec2 uv, float edge) {
    float alpha = 1.0 - smoothstep(0.5 - edge, 0.5, length(uv - vec2(0.5, 0.5)));
    return vec4(contentColor.rgb, alpha);
}
// @piece ring
vec4 readContentColor(vec2 uv, float edge) {
    vec2 p = vec2(0.5, 0.5) - uv;
    float v = max(length(p) - 0.5, -(length(p) - 0.3));
    return vec4(contentColor.rgb, 1.0 - smoothstep(-edge, 0.0, v));
}
// @piece heart
vec4 readContentColor(vec2 uv, float edge) {
    vec2 st = vec2(1.0, 1.0) - uv * 2.0;
    float ss = 1.0 + 0.47572011286185856 * sin(11.30958 + st.y * 0.5) * 0.09071795328941251;
    st *= vec2(0.5, 1.5) + ss * vec2(0.5, -0.5);
    st *= 0.6;
    st.y = -0.1 - st.y * 1.2 + abs(st.x) * (1.0 - abs(st.x));
    return vec4(contentColor.rgb, smoothstep(-edge, 0.0, 0.5 - length(st)));
}
// @piece cross
vec4 readContentColor(vec2 uv, float edge) {
    vec2 p = vec2(0.5, 0.5) - uv;
    float x = SQRT_2 / 2.0 * (p.x - p.y);
    float y = SQRT_2 / 2.0 * (p.x + p.y);
    float r1 = max(abs(x - 0.3), abs(x + 0.3));
    float r2 = max(abs(y - 0.3), abs(y + 0.3));
    float r3 = max(abs(x), abs(y));
    float r = max(min(r1, r2), r3) - 0.4;
    return vec4(contentColor.rgb, 1.0 - smoothstep(-edge, 0.0, r));
}
// @piece polygon
// A regular polygon: SECTOR is the angle of one side, TURN the start angle, RADIUS its inradius.
vec4 readContentColor(vec2 uv, float edge) {
    vec2 p = vec2(0.5, 0.5) - uv;
    float a = atan(p.x, p.y) + TURN;
    float dist = cos(floor(0.5 + a / SECTOR) * SECTOR - a) * length(p);
    return vec4(contentColor.rgb, 1.0 - smoothstep(-edge, 0.0, dist - RADIUS));
}
// @piece square
vec4 readContentColor(vec2 uv, float edge) {
    vec2 d = max(vec2(0.0, 0.0) - uv, uv - vec2(1.0, 1.0));
    float l = length(max(vec2(0.0, 0.0), d)) + min(0.0, max(d.x, d.y));
    return vec4(contentColor.rgb, 1.0 - smoothstep(-edge, 0.0, l));
}
// @piece bar
vec4 readContentColor(vec2 uv, float edge) {
    vec2 p = vec2(0.5, 0.5) - uv;
    float x = -p.y;
    float y = p.x;
    float r1 = max(abs(x - 0.2 + 0.2), abs(x - 0.2 - 0.2));
    float r2 = max(abs(y - 0.2), abs(y + 0.2));
    float r3 = max(abs(x), abs(y));
    float r = max(min(r1, r2), r3) - 0.3;
    return vec4(contentColor.rgb, 1.0 - smoothstep(-edge, 0.0, r));
}
// @piece chevron
vec4 readContentColor(vec2 uv, float edge) {
    vec2 p = vec2(0.5, 0.5) - uv;
    float x = 1.0 / SQRT_2 * (p.x - p.y);
    float y = 1.0 / SQRT_2 * (p.x + p.y);
    float r1 = max(abs(x), abs(y)) - 0.3;
    float r2 = max(abs(x - 0.3), abs(y - 0.3)) - 0.3;
    float l = max(r1, -r2);
    return vec4(contentColor.rgb, 1.0 - smoothstep(-edge, 0.0, l));
}
// @piece picture
vec4 readContentColor(vec2 uv, float edge) {
    return texture2D(videoTexture, vec2(uv.x, (1.0 - uv.y) * sign(flip) + step(flip, 0.0)));
}
// @piece affectLinear
// Cells near the start point's line are affected; the band grows with the affected share and
// has a soft edge of the feather's width (a hard one without feather).
float affectValue(vec2 center) {
    vec2 on = rotate(-linearTransitionAngle) * vec2(0.0, 1.0);
    float maxDist = pointToLineLength(linearTransitionCorner.xy, vec2(0.0, 0.0), on) +
                    pointToLineLength(linearTransitionCorner.zw, vec2(0.0, 0.0), on);
    float fadeFeatherPercent = dissolveFeather / (maxDist + dissolveFeather);
    float alpha = pointToLineLength(center, linearTransitionStartPoint,
                                    linearTransitionStartPoint + on) /
                  (maxDist + dissolveFeather);
    if (fadeFeatherPercent <= 0.0) return 1.0 - step(dissolveTransitionPercent, alpha);
    return 1.0 - smoothstep(dissolveTransitionPercent - fadeFeatherPercent,
                            dissolveTransitionPercent, alpha);
}
// @piece affectRandom
float affectValue(vec2 center) {
    return 1.0 - step(dissolveTransitionPercent, affectRand(center));
}
// @piece colorClip
vec4 getColor(ShapeSample s) {
    vec2 coords = getUV(s);
    vec4 c = readContentColor(coords, s.edgeSize);
    c.a *= pixelStrength(coords) * pixelStrength(getUVS(s)) * (1.0 - s.opacity);
    return c;
}
// @piece colorRepeat
vec4 getColor(ShapeSample s) {
    vec2 coords = fract(getUV(s));
    vec4 c = readContentColor(coords, s.edgeSize);
    c.a *= pixelStrength(coords) * (1.0 - s.opacity);
    return c;
}
