// One flood pass of the signed field: both floods over the same nine taps `step` pixels apart,
// each keeping its nearest seed; -1 marks no seed, and a flood that met none stores 999999
// (infinity in half floats), which never wins. The starting best is far above any real squared
// distance.
varying vec2 uv;
uniform highp sampler2D t0;
uniform vec2 viewSize;
uniform float level;
uniform float maxLevel;

void main() {
    vec2 own = gl_FragCoord.xy;
    float stepSize = exp2(maxLevel - level);
    float bestInside = 1e20;
    float bestOutside = 1e20;
    vec2 inside = vec2(999999.0);
    vec2 outside = vec2(999999.0);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            vec4 q = texture2D(t0, (own + vec2(float(dx), float(dy)) * stepSize) / viewSize);
            if (q.x != -1.0 && q.y != -1.0) {
                vec2 delta = q.xy - own;
                float d = dot(delta, delta);
                if (d < bestInside) {
                    bestInside = d;
                    inside = q.xy;
                }
            }
            if (q.z != -1.0 && q.w != -1.0) {
                vec2 delta = q.zw - own;
                float d = dot(delta, delta);
                if (d < bestOutside) {
                    bestOutside = d;
                    outside = q.zw;
                }
            }
        }
    }
    gl_FragColor = vec4(inside, outside);
}
