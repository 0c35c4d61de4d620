// Output pass of the jump flood: the distance from each pixel to its stored seed coordinate,
// divided by `distLimit`, in r, g and b with alpha 1. Not clamped: a pixel no seed reached reads
// a very large value.
varying vec2 uv;
uniform sampler2D t0;
uniform vec2 mapSize;
uniform float distLimit;

void main() {
    vec2 own = gl_FragCoord.xy;
    vec4 stored = texture2D(t0, own / mapSize);
    vec2 q = vec2(stored.r * 256.0 + stored.g, stored.b * 256.0 + stored.a);
    float dist = length(q - own) / distLimit;
    gl_FragColor = vec4(dist, dist, dist, 1.0);
}
