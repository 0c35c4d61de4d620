// Output pass of the signed field: the distance to the nearest outline pixel over `distLimit`,
// negative inside the shape, in r, g and b (alpha 1). A pixel no seed reached reads
// kNoSeedDistance flood pixels away, of its sign.
varying vec2 uv;
uniform sampler2D t0;
uniform vec2 mapSize;
uniform float distLimit;

const float kNoSeedDistance = 10000.0;

void main() {
    vec2 own = gl_FragCoord.xy;
    vec4 current = texture2D(t0, own / mapSize);
    bool seeded = current.b != 0.0 && current.a != 0.0;
    float dist = (seeded ? length(current.ba - own) : kNoSeedDistance) / distLimit;
    dist = dist * mix(1.0, -1.0, current.r);
    gl_FragColor = vec4(dist, dist, dist, 1.0);
}
