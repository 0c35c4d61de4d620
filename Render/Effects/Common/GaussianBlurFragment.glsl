// The fragment stage of the separable Gaussian before its generated main, which sums
// readTexture at the sample coordinates with the kernel's weights and writes finishBlur(sum)
// (or, without taps, finishCopy of the texel at `uv`). Switches defined in front of this text:
//   BLUR_THRESHOLD  keep only texels whose luma exceeds `threshold` (soft edge 0.01 wide);
//   BLUR_COLOR      write `color`'s rgb with the blurred alpha.
// Texels are summed as stored (a straight input is premultiplied by a pass before);
// `unpremultiply` 1 divides the sum's colour by its alpha (straight colour out).
varying highp vec2 uv;
uniform sampler2D videoTexture;
uniform highp vec2 texelOffset;
uniform highp vec2 viewSize;
uniform float threshold;
uniform float unpremultiply;
uniform vec4 color;

const vec3 lumaWeight = vec3(0.299, 0.587, 0.114);

vec4 readTexture(sampler2D tex, vec2 p) {
    vec4 colour = texture2D(tex, p);
#ifdef BLUR_THRESHOLD
    float v = dot(colour.rgb, lumaWeight);
    colour = mix(vec4(0.0), colour, smoothstep(threshold, threshold + 0.01, v));
#endif
    return colour;
}

vec4 finishBlur(vec4 sum) {
#ifdef BLUR_COLOR
    return vec4(color.rgb, sum.a);
#else
    if (unpremultiply > 0.5 && sum.a != 0.0) return vec4(sum.rgb / sum.a, sum.a);
    return sum;
#endif
}

vec4 finishCopy(vec4 texel) {
#ifdef BLUR_COLOR
    return vec4(color.rgb, texel.a);
#else
    return texel;
#endif
}
