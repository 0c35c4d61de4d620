// Seed pass of the signed field: two floods in one texel, the inside flood (x, y) seeded by the
// pixels with alpha below 0.001, the outside flood (z, w) by the fully opaque pixels. A pixel
// that seeds neither stores -1 (no seed) for that flood.
varying vec2 uv;
uniform sampler2D t0;

void main() {
    float a = texture2D(t0, uv).a;
    vec2 own = gl_FragCoord.xy;
    vec2 inside = a >= 0.001 ? vec2(-1.0) : own;
    vec2 outside = a >= 1.0 ? own : vec2(-1.0);
    gl_FragColor = vec4(inside, outside);
}
