// The fragment stage of the distance-field blurs before their generated main, which sums tap()
// at the sample coordinates with the kernel's weights and writes finishBlur(sum, origin) (origin:
// the centre texel as read), or without taps finishCopy of the texel at `uv`. Switches defined
// in front of this text:
//   BLUR_GLSL3      GLSL ES 3.00 words;
//   BLUR_READ       texels read through `premultiply` (1: colour times alpha first) and, with
//                   BLUR_THRESHOLD, kept only where their luma exceeds `threshold`;
//   BLUR_RED        only the red channel is summed; the other channels come from the centre;
//   BLUR_HEIGHT     (with BLUR_RED) writes (m, m, 1, centre alpha), m the sum mixed toward the
//                   sum times the centre alpha by `alphaFactor`;
//   BLUR_COPY_PREMULTIPLY  the copy multiplies its colour by alpha.
#ifdef BLUR_GLSL3
#define BLUR_VARYING in
#define BLUR_TEXTURE texture
out vec4 colourOut;
#define BLUR_OUT colourOut
#else
#define BLUR_VARYING varying
#define BLUR_TEXTURE texture2D
#define BLUR_OUT gl_FragColor
#endif
BLUR_VARYING highp vec2 uv;
uniform sampler2D videoTexture;
uniform highp vec2 texelOffset;
uniform highp vec2 viewSize;
#ifdef BLUR_READ
uniform float threshold;
uniform int premultiply;
const vec3 lumaWeight = vec3(0.299, 0.587, 0.114);
#endif
#ifdef BLUR_HEIGHT
uniform float alphaFactor;
#endif

vec4 readTexture(vec2 p) {
    vec4 colour = BLUR_TEXTURE(videoTexture, p);
#ifdef BLUR_READ
    if (premultiply == 1) colour.rgb = colour.rgb * colour.a;
#ifdef BLUR_THRESHOLD
    float v = dot(colour.rgb, lumaWeight);
    colour = mix(vec4(0.0), colour, smoothstep(threshold, threshold + 0.01, v));
#endif
#endif
    return colour;
}

#ifdef BLUR_RED
#define BlurValue float
float tap(vec2 p) {
    return readTexture(p).r;
}
#else
#define BlurValue vec4
vec4 tap(vec2 p) {
    return readTexture(p);
}
#endif

vec4 finishBlur(BlurValue sum, vec4 origin) {
#if defined(BLUR_HEIGHT)
    float m = mix(sum, origin.a * sum, alphaFactor);
    return vec4(m, m, 1.0, origin.a);
#elif defined(BLUR_RED)
    return vec4(sum, origin.gba);
#else
    return sum;
#endif
}

vec4 finishCopy(vec4 texel) {
#ifdef BLUR_COPY_PREMULTIPLY
    return vec4(texel.rgb * texel.a, texel.a);
#else
    return texel;
#endif
}
