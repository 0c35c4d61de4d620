// The lens blur: each pixel averages a disc (`shape` 1), hexagon (2) or pentagon (3) of radius
// R = `blurAmount` x blur scale / `JDStep` scan texels (at most kMaxRadius) from the row prefix
// sums of premultiplied colour in `t1` (two reads a row) and blends it with the premultiplied
// sharp pixel by R / 10; the result's colour is divided by its alpha. The blur scale is
// |map weight (or 1 without a map, inverted on request) - `focalDistance`|; `showBlurMap` shows it
// as grey instead. A radius of 0 shows the input.
varying highp vec2 uv;
uniform sampler2D t0;
uniform sampler2D t1;
uniform sampler2D blurMap;
uniform lowp float flip;
uniform lowp float blurMapFlip;
uniform float enableBlurMap;
uniform float invertValue;
uniform float showBlurMap;
uniform float blurAmount;
uniform int shape;
uniform float focalDistance;
uniform float JDStep;
uniform highp vec2 viewSize;
uniform highp vec2 jfMapSize;

const int kMaxRadius = 64;
const vec3 lumaWeight = vec3(0.2125, 0.7154, 0.0721);

// Half the width of the kernel's row i, in scan texels.
float halfWidth(float i, float R) {
    if (shape == 1) return sqrt(abs((1.0 - i * i / (R * R)) * R * R));
    if (shape == 2) return 0.866025 * min(1.0, (1.0 - abs(i / R)) / 0.5) * R;
    float x = -i / R;
    if (x < -0.8090169943749224) return 0.0;
    float f1 = 0.8090169943749381 * (1.0 - x) / 0.587785252292486;
    float f2 = 0.3090169943749927 * (-2.618 - x) / -0.9510565162951389;
    return min(f1, f2) * R;
}

// The kernel's mean of the scan picture (centred around zero) at scan position q. A row's reads
// past the scan's left or right edge clamp to the edge texels' sums, so the row covers the span
// from the first texel's centre to the last one's; its weight counts that span alone.
vec4 kernelMean(highp vec2 q, float R) {
    highp vec2 pw = 1.0 / jfMapSize;
    highp vec2 u0 = q * pw;
    int n = int(R);
    vec4 sum = vec4(0.0);
    float cw = 0.0;
    for (int k = 0; k <= 2 * kMaxRadius; ++k) {
        int i = k - n;
        if (i > n) break;
        float w = halfWidth(float(i), R);
        cw += 2.0 * w - max(0.0, w - q.x + 0.5) - max(0.0, q.x + w - jfMapSize.x + 0.5);
        float y = u0.y + pw.y * float(i);
        sum += texture2D(t1, vec2(u0.x + w * pw.x, y)) - texture2D(t1, vec2(u0.x - w * pw.x, y));
    }
    return cw > 0.0 ? sum / cw : vec4(0.0);
}

void main() {
    float mapWeight = 0.0;
    if (enableBlurMap > 0.5) {
        vec4 m = texture2D(blurMap, vec2(uv.x, uv.y * sign(blurMapFlip) + step(blurMapFlip, 0.0)));
        mapWeight = dot(m.rgb, lumaWeight) * m.a;
    }
    float blurScale =
        abs(mix(1.0, mix(mapWeight, 1.0 - mapWeight, invertValue), enableBlurMap) - focalDistance);
    float R = min(blurAmount * blurScale / JDStep, float(kMaxRadius));
    vec4 base = texture2D(t0, vec2(uv.x, uv.y * sign(flip) + step(flip, 0.0)));
    vec4 colour = base;
    if (R > 0.0) {
        // The mean of premultiplied colour blends with the premultiplied pixel, then back to
        // straight colour.
        vec4 K = clamp(kernelMean(gl_FragCoord.xy / JDStep, R) + 0.5, 0.0, 1.0);
        vec4 m = mix(vec4(base.rgb * base.a, base.a), K, clamp(R / 10.0, 0.0, 1.0));
        colour = m.a > 0.0 ? vec4(min(m.rgb / m.a, 1.0), m.a) : vec4(0.0);
    }
    gl_FragColor = mix(colour, vec4(vec3(blurScale), 1.0), showBlurMap);
}
