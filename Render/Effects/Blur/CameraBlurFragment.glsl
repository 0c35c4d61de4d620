// The lens blur: each pixel averages a disc (`shape` 1), hexagon (2) or pentagon (3) of radius
// R = `blurAmount` x blur scale / `JDStep` scan texels (at most kMaxRadius) from the row prefix
// sums of premultiplied colour in `t1`, kept in blocks of `blockSize` texels (five unfiltered
// reads a row, seven across a block's end; see CameraBlurJumpFoldBlur), and blends it with the
// premultiplied sharp pixel by R / 10; the result's colour is divided by its alpha. The blur
// scale is |map weight (or 1 without a map, inverted on request) - `focalDistance`|;
// `showBlurMap` shows it as grey instead. A radius of 0 shows the input.
varying highp vec2 uv;
uniform sampler2D t0;
uniform highp sampler2D t1;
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
uniform float blockSize;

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

// The stored sum at column k (a whole number) of the row at texture coordinate y: an unfiltered
// read at the texel's centre.
highp vec4 sumAt(highp float k, highp float y) {
    return texture2D(t1, vec2((k + 0.5) / jfMapSize.x, y));
}

// Where a row's end at position p (texel centres at whole numbers, 0 to the last column) falls:
// the first column `first` of its block, and the row's sum up to p counted from that block's
// start less `count` times the first texel's value (which the caller reads once for both ends of
// a row). Between two texels the sums are mixed here, at full precision, not by the GL's
// filtering. Within a block the stored sums are measured from the first texel, so the mix adds
// (p - first) first texels back. A position between a block's last texel and the next block's
// first one counts from the next block: t of its first texel.
highp vec4 rowEnd(highp float p, highp float y, out highp float first, out highp float count) {
    highp float j = floor(p);
    highp float t = p - j;
    first = floor(j / blockSize) * blockSize;
    if (t > 0.0 && j == first + blockSize - 1.0) {
        first += blockSize;
        count = t;
        return vec4(0.0);
    }
    count = p - first;
    return mix(sumAt(j, y), sumAt(j + 1.0, y), t);
}

// The kernel's mean of the scan picture (centred around zero) around the pixel at frag. Its
// column position is frag.x / `JDStep` scan texels; its row i is scan row frag.y + i x `JDStep`
// (the scan keeps the full height). A row's ends past the scan's left or right edge clamp to the
// edge texels' centres, so the row covers at most the span from the first texel's centre to the
// last one's; its weight counts the span it covers alone (none where the row lies wholly beyond
// a centre at the edge). A row crossing into the next block adds the sum of its first block's
// rest: two more reads.
highp vec4 kernelMean(highp vec2 frag, float R) {
    highp float qx = frag.x / JDStep;
    highp float last = jfMapSize.x - 1.0;
    int n = int(R);
    highp vec4 sum = vec4(0.0);
    highp float cw = 0.0;
    for (int k = 0; k <= 2 * kMaxRadius; ++k) {
        int i = k - n;
        if (i > n) break;
        highp float w = halfWidth(float(i), R);
        highp float pa = clamp(qx - w - 0.5, 0.0, last);
        highp float pb = clamp(qx + w - 0.5, 0.0, last);
        cw += pb - pa;
        highp float y = (frag.y + float(i) * JDStep) / jfMapSize.y;
        highp float fa;
        highp float ca;
        highp float fb;
        highp float cb;
        highp vec4 a = rowEnd(pa, y, fa, ca);
        highp vec4 b = rowEnd(pb, y, fb, cb);
        highp vec4 va = sumAt(fa, y);
        if (fb > fa) {
            highp vec4 vb = sumAt(fb, y);
            highp vec4 rest = sumAt(fb - 1.0, y) + (blockSize - 1.0) * va;
            sum += b + cb * vb + rest - a - ca * va;
        } else {
            sum += b - a + (cb - ca) * va;
        }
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
        // straight colour. gl_FragCoord is copied to highp first: arithmetic on it may run in
        // half floats (medium precision), which hold no half-texel centres past 1024.
        highp vec2 frag = gl_FragCoord.xy;
        vec4 K = clamp(kernelMean(frag, R) + 0.5, 0.0, 1.0);
        vec4 m = mix(vec4(base.rgb * base.a, base.a), K, clamp(R / 10.0, 0.0, 1.0));
        colour = m.a > 0.0 ? vec4(min(m.rgb / m.a, 1.0), m.a) : vec4(0.0);
    }
    gl_FragColor = mix(colour, vec4(vec3(blurScale), 1.0), showBlurMap);
}
