precision highp float;
varying highp vec2 textureCoords;
uniform sampler2D videoTexture;
uniform float skinColorRange;
uniform float redden;
uniform float whitening;
uniform float pinking;
uniform float skinHue;
// Half the kernel's side in pixels; below 0 no blur.
uniform float kernelHalf;
uniform highp vec2 viewSize;
uniform float flip;
vec4 colourOut;
const vec3 lumaFactor = vec3(0.299, 0.587, 0.114);

// Hue of a colour, 0..1 (branch-free RGB to HSV).
float hueOf(vec3 c) {
    vec4 k = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, k.wz), vec4(c.gb, k.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    return abs(q.z + (q.w - q.y) / (6.0 * d + 1e-10));
}

// 1 for hues near the skin hue, falling to 0 at the range; the hue circle does not wrap.
float skinFactor(vec3 c, float range) {
    float dist = hueOf(c) - skinHue;
    if (abs(dist) > 0.5) dist += sign(dist);
    return 1.0 - smoothstep(range - 0.01, range, abs(dist) / 0.5);
}

vec3 adjustColour(vec3 c);

// The bilateral mean of the square kernel around the pixel: each read weighted by the spatial
// Gaussian of its offset (kSpatialSigma) times the colour Gaussian (sigma 0.1) of its difference
// from the centre. The two Gaussians share one exp per read, and their normalising constants are
// left out because they cancel in total / z. uv is the centre's (flipped) coordinate; the offset of
// one pixel follows the same flip. Defined in front of this text: kMaxTaps (the largest kernel's
// reads) and kSpatialSigma. The loop's end is the uniform, so the program does not grow with the
// kernel.
vec3 blurred(vec2 uv) {
    if (kernelHalf < 0.0) return colourOut.rgb;
    vec2 pixelStep = vec2(1.0 / viewSize.x, sign(flip) / viewSize.y);
    float spatialScale = 0.5 / (kSpatialSigma * kSpatialSigma);
    vec3 centre = colourOut.rgb;
    vec3 total = vec3(0.0);
    float z = 0.0;
    float i = -kernelHalf;
    float j = -kernelHalf;
    for (int k = 0; k < kMaxTaps; ++k) {
        if (i > kernelHalf) break;
        vec3 cc = texture2D(videoTexture, uv + vec2(i, j) * pixelStep).rgb;
        vec3 d = cc - centre;
        float factor = exp(-(50.0 * dot(d, d) + (i * i + j * j) * spatialScale));
        z += factor;
        total += factor * cc;
        j += 1.0;
        if (j > kernelHalf) {
            j = -kernelHalf;
            i += 1.0;
        }
    }
    return total / z;
}

void main() {
    vec2 uv = vec2(textureCoords.x, textureCoords.y * sign(flip) + step(flip, 0.0));
    colourOut = texture2D(videoTexture, uv);
    if (skinFactor(colourOut.rgb, skinColorRange) > 0.0) colourOut = vec4(blurred(uv), colourOut.a);
    gl_FragColor = vec4(adjustColour(colourOut.rgb), colourOut.a);
}
