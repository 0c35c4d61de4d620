// Pieces of the layer styler's programs. The styler's fragment stage is assembled from "gradient"
// and "styleHead", one colour piece for the fill kind ("colorLayer", "colorSolid",
// "colorTexture", "colorLinear", "colorRadial"), a "stroke" piece per stroke that is on (its
// index put in place of STROKE_I), "dropShadow" and "innerShadow" when on, then "fillOut",
// "layerInner", "layerStroke" per stroke, "layerDrop" and "finish" for the stacking. The
// rectangle fill's fragment stage is "gradient" with "rectHead" and "rectSolid" or
// "rectLinear". Points are pixels; the styler's origin is bottom left, the rectangle fill's top
// left.
// @piece vertex
attribute vec4 position;
attribute vec4 input_uv;
varying vec2 uv;

void main() {
    gl_Position = vec4(position.xy, 0.0, 1.0);
    uv = input_uv.xy;
}
// @piece rectVertex
attribute vec4 position;
attribute vec4 input_uv;
attribute vec4 input_rect;
varying vec2 uv;
varying vec4 rect;

void main() {
    gl_Position = vec4(position.xy, 0.0, 1.0);
    uv = input_uv.xy;
    rect = input_rect;
}
// @piece gradient
varying vec2 uv;
// [0].xy the end point (or the focal point), [1].yz the start point (or the centre),
// [2].x the radius, [2].y the stop count.
uniform vec3 ufrag[3];
uniform vec4 ucolors[4];
uniform float ucolorStops[4];
uniform vec2 viewSize;
#define extent ufrag[0].xy
#define complexPoint ufrag[1].yz
#define radius ufrag[2].x
#define numColors int(ufrag[2].y)

// The shortest gradient line and focal distance divided by, in pixels.
const float kMinLength = 1e-4;

// Neighbouring stops blend with a smoothstep of their own; beyond the ends the end colours hold.
vec4 stopColor(float t) {
    vec4 color = ucolors[0];
    for (int i = 1; i < 4; ++i) {
        if (i >= numColors) break;
        color = mix(color, ucolors[i], smoothstep(ucolorStops[i - 1], ucolorStops[i], t));
    }
    return color;
}

// 0 at the start, 1 at the end, measured along the line from start to end; not clamped.
vec4 linearColor(vec2 start, vec2 end, vec2 pt) {
    vec2 r = start - end;
    float rl = max(length(r), kMinLength);
    float dist = dot(start - pt, r) / rl;
    return stopColor(dist / rl);
}
// @piece rectHead
// The character box grown by one pixel, in layer pixels with the origin top left.
varying vec4 rect;

void main() {
    vec2 pt = vec2(uv.x * viewSize.x, (1.0 - uv.y) * viewSize.y);
// @piece rectSolid
    gl_FragColor = ucolors[0];
}
// @piece rectLinear
    vec2 start = rect.xy + rect.zw * complexPoint;
    vec2 end = rect.xy + rect.zw * extent;
    gl_FragColor = linearColor(start, end, pt);
}
// @piece styleHead
uniform sampler2D sourceTexture;
uniform sampler2D customTexture;
uniform sampler2D distTexture;
uniform lowp float source_flip;
uniform lowp float custom_flip;
uniform vec2 customLayerSize;
uniform int customLayerMode;
uniform float maxSize;
uniform float edgeSize0;
uniform float edgeSize1;
uniform float edgeSize2;
uniform vec4 strokeColor0;
uniform vec4 strokeColor1;
uniform vec4 strokeColor2;
uniform vec2 strokeOffset0;
uniform vec2 strokeOffset1;
uniform vec2 strokeOffset2;
uniform float shadowSize;
uniform vec4 shadowColor;
uniform vec2 shadowOffset;
uniform float shadowSpread;
uniform float shadowNoise;
uniform float innerShadowSize;
uniform vec4 innerShadowColor;
uniform vec2 innerShadowOffset;
uniform float innerShadowSpread;
uniform float innerShadowNoise;

vec4 premultiplied(vec4 c) {
    return vec4(c.rgb * c.a, c.a);
}

// Premultiplied "over".
vec4 blend(vec4 bottom, vec4 top) {
    return top + bottom * (1.0 - top.a);
}

// 1 where a per-pixel hash of p reaches limit, else 0.
float noiseAlpha(vec2 p, float limit) {
    float l = fract(sin(dot(p, vec2(12.9898, 78.233))) * 43758.5453);
    return step(limit, l);
}

vec2 flipped(vec2 p, float flip) {
    return vec2(p.x, p.y * sign(flip) + step(flip, 0.0));
}

// The texture fill's coordinate: 0 stretched over the output, 1 tiles repeated at the fill's
// own size, 2 every other tile mirrored. An empty tile size stretches.
vec2 uvMap(vec2 pt, vec2 uv0, int mode) {
    if (mode == 0 || customLayerSize.x < 1.0 || customLayerSize.y < 1.0) return uv0;
    vec2 p = pt / customLayerSize;
    vec2 f = abs(fract(p));
    if (mode == 1) return f;
    vec2 g = floor(p);
    return vec2(mix(f.x, 1.0 - f.x, mod(g.x, 2.0)), mix(f.y, 1.0 - f.y, mod(g.y, 2.0)));
}

float readDist(vec2 q) {
    return texture2D(distTexture, q).r;
}

float readInnerDist(vec2 q) {
    return -texture2D(distTexture, q).r;
}

// A smooth step from 1 at -1.5 down to 0 at 1.5 (the integral of a quadratic B-spline).
float gi(float x) {
    if (x >= 1.5) return 0.0;
    if (x <= -1.5) return 1.0;
    float x2 = x * x;
    float x3 = x2 * x;
    if (x > 0.5) return 0.5625 - (x3 * 0.1666667 - 3.0 * x2 * 0.25 + 1.125 * x);
    if (x > -0.5) return 0.5 - (0.75 * x - x3 * 0.333333);
    return 0.4375 + (-x3 * 0.1666667 - 3.0 * x2 * 0.25 - 1.125 * x);
}

vec4 stroke(float d, float w, float onePix, vec4 c) {
    return vec4(c.rgb, c.a * smoothstep(w - onePix, w, d));
}

vec4 glow(float d, float w, float onePix, vec4 c) {
    float g = smoothstep(-w, w, d);
    g = smoothstep(shadowSpread - onePix, 1.0, g);
    g = (gi(g) - 0.02) * 1.8;
    return vec4(c.rgb, c.a * g);
}

vec4 innerGlow(float d, float w, float onePix, vec4 c, float clip) {
    float g = smoothstep(0.0, w, d);
    g = smoothstep(innerShadowSpread - onePix, 1.0, g);
    g = gi(g);
    return vec4(c.rgb, c.a * g * clip);
}

void main() {
    float onePix = 1.0 / maxSize;
    vec2 pt = uv * viewSize;
    vec4 origin = premultiplied(texture2D(sourceTexture, flipped(uv, source_flip)));
// @piece colorLayer
    vec4 color = origin;
// @piece colorSolid
    vec4 color = ucolors[0];
// @piece colorTexture
    vec4 color = texture2D(customTexture, flipped(uvMap(pt, uv, customLayerMode), custom_flip));
// @piece colorLinear
    vec4 color = linearColor(complexPoint, extent, pt);
// @piece colorRadial
    // From the focal point (extent) through the pixel to the circle around complexPoint.
    vec2 fd = extent - complexPoint;
    vec2 d = extent - pt;
    float dl = max(length(d), kMinLength);
    vec2 dn = normalize(vec2(-d.y, d.x) + vec2(0.0, kMinLength));
    float lineDist = dot(fd, dn);
    float along = dot(fd, d) / dl;
    float cut = sqrt(max(radius * radius - lineDist * lineDist, 0.0)) + along;
    vec4 color = stopColor(cut > 0.0 ? min(1.0, dl / cut) : 1.0);
// @piece stroke
    float strokeDist_STROKE_I = readDist((pt - strokeOffsetSTROKE_I) / viewSize);
    vec4 strokeColour_STROKE_I = premultiplied(stroke(1.0 - strokeDist_STROKE_I,
        1.0 - edgeSizeSTROKE_I / maxSize, onePix, strokeColorSTROKE_I));
// @piece dropShadow
    float dropDist = readDist((pt - shadowOffset) / viewSize);
    vec4 drop = glow(dropDist, shadowSize / maxSize, onePix, shadowColor);
    float dropNoise = noiseAlpha(uv, mix(0.5, 1.0, dropDist)) * (1.0 - dropDist);
    drop.a = mix(drop.a, dropNoise * step(0.01, 1.0 - dropDist), shadowNoise);
    vec4 dropColour = premultiplied(drop);
// @piece innerShadow
    float innerDist = readInnerDist((pt - innerShadowOffset) / viewSize);
    vec4 inner = innerGlow(innerDist, innerShadowSize / maxSize, onePix, innerShadowColor,
        origin.a);
    float innerNoise = noiseAlpha(uv, mix(0.5, 1.0, innerDist)) * (1.0 - innerDist) * origin.a;
    inner.a = mix(inner.a, innerNoise * step(0.01, 1.0 - innerDist), innerShadowNoise);
    vec4 innerColour = premultiplied(inner);
// @piece fillOut
    // The fill always carries the layer's own alpha.
    vec4 colourOut = premultiplied(vec4(color.rgb, color.a * origin.a));
// @piece layerInner
    colourOut = blend(colourOut, innerColour);
// @piece layerStroke
    colourOut = blend(strokeColour_STROKE_I, colourOut);
// @piece layerDrop
    colourOut = blend(dropColour, colourOut);
// @piece finish
    gl_FragColor = colourOut.a > 0.0 ? vec4(colourOut.rgb / colourOut.a, colourOut.a) : vec4(0.0);
}
