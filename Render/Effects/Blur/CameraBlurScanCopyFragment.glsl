// The lens blur's scan input: the picture sampled at the scan texels (scaled down by the scan
// step) with its colour premultiplied, so that the kernel averages colour weighted by alpha.
// The rows fall into blocks of `blockSize` texels, each measured from its own first texel: that
// texel holds its value centred around zero, every other texel its difference to it. The row
// sums built from these stay small whatever the picture's width, and are zero on a uniform one.
varying highp vec2 uv;
uniform sampler2D t0;
uniform float blockSize;
uniform highp vec2 viewSize;

vec4 premultiplied(vec4 c) { return vec4(c.rgb * c.a, c.a); }

void main() {
    highp float x = floor(gl_FragCoord.x);
    highp float first = floor(x / blockSize) * blockSize;
    vec4 f = premultiplied(texture2D(t0, vec2((first + 0.5) / viewSize.x, uv.y)));
    gl_FragColor = x == first ? f - 0.5 : premultiplied(texture2D(t0, uv)) - f;
}
