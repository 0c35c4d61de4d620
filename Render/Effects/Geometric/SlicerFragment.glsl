// Slicer: the pixel's slice is found by walking the slices from the start corner (each at least
// one pixel thick, thickness and shift hashed from the slice index and a seed); the slice's
// picture is shifted along the slices and, in about half the slices, the custom layer is laid
// over it.
varying highp vec2 uv;
uniform sampler2D t0;
uniform sampler2D t1;
uniform float t0_flip;
uniform float t1_flip;
uniform float angle;
uniform float count;
uniform float offsetRandom;
uniform highp float offsetRandomSeed;
uniform float bothDirection;
uniform float sizeRandom;
uniform highp float sizeRandomSeed;
uniform highp float layerRandomSeed;
uniform float hasCustomLayer;
uniform float layerAlpha;
uniform int edgeType;
uniform highp vec2 startPoint;
uniform highp vec4 corner;
uniform highp vec2 viewSize;

// The longest walk to a pixel's slice; pixels beyond it stay in the last slice walked.
const int kMaxSliceWalk = 1024;

highp float nrand(highp float x, highp float y) { return fract(sin(12.98 * x + 78.233 * y) * 58.54); }

highp float random(highp float x, highp float y, float limit) {
    return (nrand(x, y) * 2.0 - 1.0) * limit;
}

highp float lineDistance(highp vec2 p, highp vec2 p0, highp vec2 direction) {
    highp vec2 v = p - p0;
    return length(v - direction * dot(v, direction));
}

vec4 sampleFlipped(sampler2D picture, highp vec2 at, float flip) {
    return texture2D(picture, vec2(at.x, at.y * sign(flip) + step(flip, 0.0)));
}

void main() {
    highp vec2 P = vec2(uv.x, 1.0 - uv.y) * viewSize;
    float radiansAngle = angle * 0.017453292519943;
    highp vec2 d = vec2(sin(radiansAngle), cos(radiansAngle));
    highp float extent = lineDistance(corner.xy, vec2(0.0), d) + lineDistance(corner.zw, vec2(0.0), d);
    highp float D = lineDistance(P, startPoint, d);
    highp float base = extent / count;
    highp float end = 0.0;
    float slice = 0.0;
    for (int i = 0; i < kMaxSliceWalk; ++i) {
        slice = float(i);
        end += max(1.0, base + random(slice, sizeRandomSeed, sizeRandom) * base);
        if (end >= D) break;
    }
    float shift = mix(nrand(slice, offsetRandomSeed + 2.0) * offsetRandom,
                      random(slice, offsetRandomSeed + 2.0, offsetRandom), bothDirection);
    highp vec2 q = (P + d * (shift * extent)) / viewSize;
    highp vec2 at = q;
    if (edgeType == 1) {
        at = fract(q);
    } else if (edgeType == 2) {
        highp vec2 f = fract(q);
        at = mix(f, 1.0 - f, mod(floor(q), 2.0));
    }
    at.y = 1.0 - at.y;
    float mask = 1.0;
    if (edgeType == 0) mask = q.x >= 0.0 && q.x < 1.0 && q.y >= 0.0 && q.y < 1.0 ? 1.0 : 0.0;
    vec4 c0 = sampleFlipped(t0, at, t0_flip) * mask;
    vec4 c1 = sampleFlipped(t1, at, t1_flip) * mask;
    c1.a *= layerAlpha;
    if (hasCustomLayer > 0.5) {
        c1 = vec4(mix(c0.rgb, c1.rgb, c1.a), c0.a * (1.0 - c1.a) + c1.a);
    } else {
        c1 = c0;
    }
    gl_FragColor = nrand(slice, layerRandomSeed + 4.0) >= 0.4999 ? c1 : c0;
}
