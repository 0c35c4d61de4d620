// One jump-flood pass: every pixel looks at nine taps `step` pixels apart (step = 2^(maxLevel -
// level)) and keeps the nearest stored seed coordinate; (0, 0) marks no seed, and a pixel that met
// none stores (99999, 99999), which is never nearer than the starting best. Coordinates are split
// over two channels each as in the seed pass; the textures are read with nearest filtering.
varying vec2 uv;
uniform sampler2D t0;
uniform vec2 viewSize;
uniform float level;
uniform float maxLevel;

vec4 splitCoordinate(vec2 p) {
    return vec4(floor(p.x / 256.0), mod(p.x, 256.0), floor(p.y / 256.0), mod(p.y, 256.0));
}

void main() {
    vec2 own = gl_FragCoord.xy;
    float stepSize = exp2(maxLevel - level);
    float best = 99999.9;
    vec2 bestCoordinate = vec2(99999.0, 99999.0);
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            vec2 p = own + vec2(float(dx), float(dy)) * stepSize;
            vec4 stored = texture2D(t0, p / viewSize);
            vec2 q = vec2(stored.r * 256.0 + stored.g, stored.b * 256.0 + stored.a);
            if (q.x == 0.0 || q.y == 0.0) continue;
            vec2 delta = (q - own) * 0.01;
            float d = dot(delta, delta);
            if (d < best) {
                best = d;
                bestCoordinate = q;
            }
        }
    }
    gl_FragColor = splitCoordinate(bestCoordinate);
}
