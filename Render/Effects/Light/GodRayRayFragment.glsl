// One step of the radial prefix sums: every texel adds the texel 2^level texels further toward
// `center` (when the centre is at least that far); the pass at `level` = `maxLevel` only copies.
varying highp vec2 uv;
uniform sampler2D t0;
uniform float level;
uniform float maxLevel;
uniform highp vec2 viewSize;
uniform highp vec2 center;

void main() {
    highp vec2 p = uv * viewSize;
    vec4 d = texture2D(t0, uv);
    if (level < maxLevel) {
        highp vec2 v = p - center;
        float s = floor(exp2(level) + 0.5);
        if (s <= length(v)) d += texture2D(t0, (p - normalize(v) * s) / viewSize);
    }
    gl_FragColor = d;
}
