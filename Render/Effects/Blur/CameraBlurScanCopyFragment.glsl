// The lens blur's scan input: the picture sampled at the scan texels (scaled down by the scan
// step) with its colour premultiplied, so that the kernel averages colour weighted by alpha,
// centred around zero so that the row sums stay small.
varying highp vec2 uv;
uniform sampler2D t0;

void main() {
    vec4 c = texture2D(t0, uv);
    gl_FragColor = vec4(c.rgb * c.a, c.a) - 0.5;
}
