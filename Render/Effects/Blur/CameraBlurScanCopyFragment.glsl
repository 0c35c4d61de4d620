// The lens blur's scan input: the picture sampled at the scan texels (scaled down by the scan
// step), centred around zero so that the row sums stay small.
varying highp vec2 uv;
uniform sampler2D t0;

void main() {
    gl_FragColor = texture2D(t0, uv) - 0.5;
}
