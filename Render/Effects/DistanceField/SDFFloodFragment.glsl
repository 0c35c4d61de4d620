// One flood pass of the signed field: every pixel keeps, among nine taps `step` pixels apart, the
// stored outline coordinate (b, a) nearest to it (unscaled squared distance, adopted below
// 999999, about 1000 flood pixels). (0, 0) marks no seed and stays the mark of a pixel no seed
// reached, so that nothing beyond the half-float range is ever stored. The inside and outline
// flags (r, g) pass through unchanged.
varying vec2 uv;
uniform sampler2D t0;
uniform vec2 viewSize;
uniform float level;
uniform float maxLevel;

void main() {
    vec2 own = gl_FragCoord.xy;
    vec4 current = texture2D(t0, own / viewSize);
    float stepSize = exp2(maxLevel - level);
    float best = 999999.0;
    vec2 bestCoordinate = vec2(0.0, 0.0);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            vec2 p = own + vec2(float(dx), float(dy)) * stepSize;
            vec2 q = texture2D(t0, p / viewSize).ba;
            if (q.x == 0.0 || q.y == 0.0) continue;
            vec2 delta = q - own;
            float d = dot(delta, delta);
            if (d < best) {
                best = d;
                bestCoordinate = q;
            }
        }
    }
    gl_FragColor = vec4(current.r, current.g, bestCoordinate);
}
