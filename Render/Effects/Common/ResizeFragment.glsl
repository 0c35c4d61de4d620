// A picture drawn at another size with a smoothed bilinear lookup: on a grid of `viewPort` x 2
// cells the fraction between two neighbours goes through smoothstep's curve before the linear
// filter mixes them. Switches defined in front of this text:
//   RESIZE_PREMULTIPLY    the input holds straight colour: the four texels around the lookup
//                         (`inputSize` texels) are premultiplied before they are mixed, and the
//                         output is premultiplied;
//   RESIZE_UNPREMULTIPLY  the input is premultiplied: the output's colour is divided by its
//                         alpha (straight colour out).
varying vec2 uv;
uniform vec2 viewPort;
uniform sampler2D videoTexture;
#ifdef RESIZE_PREMULTIPLY
uniform highp vec2 inputSize;

vec4 premultipliedTexel(sampler2D tex, vec2 texel) {
    vec4 c = texture2D(tex, (texel + 0.5) / inputSize);
    return vec4(c.rgb * c.a, c.a);
}

vec4 fetch(sampler2D tex, vec2 p) {
    highp vec2 t = p * inputSize - 0.5;
    highp vec2 i = floor(t);
    vec2 f = t - i;
    vec4 bottom = mix(premultipliedTexel(tex, i), premultipliedTexel(tex, i + vec2(1.0, 0.0)), f.x);
    vec4 top = mix(premultipliedTexel(tex, i + vec2(0.0, 1.0)),
                   premultipliedTexel(tex, i + vec2(1.0, 1.0)), f.x);
    return mix(bottom, top, f.y);
}
#else
vec4 fetch(sampler2D tex, vec2 p) {
    return texture2D(tex, p);
}
#endif

vec4 ReadTexture2(sampler2D tex, vec2 p, vec2 grid) {
    vec2 q = p * grid + 0.5;
    vec2 i = floor(q);
    vec2 f = fract(q);
    q = i + f * f * (3.0 - 2.0 * f);
    return fetch(tex, (q - 0.5) / grid);
}

void main() {
    vec4 c = ReadTexture2(videoTexture, uv, viewPort * 2.0);
#ifdef RESIZE_UNPREMULTIPLY
    c = c.a > 0.0 ? vec4(c.rgb / c.a, c.a) : vec4(0.0);
#endif
    gl_FragColor = c;
}
