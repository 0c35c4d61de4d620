// One flood pass of the bevel's field: the nearest stored coordinate among nine taps `step`
// pixels apart. A pixel that met no seed stores 999999 (beyond half-float range: infinity),
// which is never taken. The starting best is far larger than any real squared distance.
varying vec2 uv;
uniform highp sampler2D t0;
uniform vec2 viewSize;
uniform float level;
uniform float maxLevel;

void main() {
    vec2 f = gl_FragCoord.xy;
    float stepSize = exp2(maxLevel - level);
    float best = 1e20;
    vec2 bestCoordinate = vec2(999999.0);
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            vec2 p = texture2D(t0, (f + vec2(float(x), float(y)) * stepSize) / viewSize).xy;
            if (p.x == 0.0 || p.y == 0.0) continue;
            vec2 delta = p - f;
            float d = dot(delta, delta);
            if (d < best) {
                best = d;
                bestCoordinate = p;
            }
        }
    }
    gl_FragColor = vec4(bestCoordinate, 0.0, 1.0);
}
