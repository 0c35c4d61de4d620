// Seed pass of the bevel's flood: a pixel with alpha below 0.01 stores its own window coordinate
// as two plain floats, every other pixel (0, 0) (no seed).
varying vec2 uv;
uniform sampler2D t0;

void main() {
    vec4 c = texture2D(t0, uv);
    gl_FragColor = vec4(mix(gl_FragCoord.xy, vec2(0.0), step(0.01, c.a)), 0.0, 1.0);
}
