// One flood pass of the height map: of the nine taps `step` pixels apart, the stored seed
// nearest to this pixel wins (the first in scan order on a tie); (0, 0) marks no seed and a
// pixel that met none keeps `noSeed`. The side (z, w) of the pixel's own texel travels unchanged.
varying vec2 uv;
uniform highp sampler2D t0;
uniform vec2 viewSize;
uniform float level;
uniform float maxLevel;
uniform float noSeed;

void main() {
    vec2 own = gl_FragCoord.xy;
    float stepSize = exp2(maxLevel - level);
    float best = 1e20;
    vec2 nearest = vec2(noSeed);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            vec4 q = texture2D(t0, (own + vec2(float(dx), float(dy)) * stepSize) / viewSize);
            if (q.x != 0.0 && q.y != 0.0) {
                vec2 delta = q.xy - own;
                float d = dot(delta, delta);
                if (d < best) {
                    best = d;
                    nearest = q.xy;
                }
            }
        }
    }
    gl_FragColor = vec4(nearest, texture2D(t0, uv).zw);
}
