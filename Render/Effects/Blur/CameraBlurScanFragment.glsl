// One step of the row prefix sums within blocks of `blockSize` texels (a power of two): every
// texel adds the texel 2^level columns to its left while that lies in the same block; the pass
// at `level` = `maxLevel` only copies. Reads are unfiltered and hit texel centres.
uniform highp sampler2D t0;
uniform float level;
uniform float maxLevel;
uniform float blockSize;
uniform highp vec2 viewSize;

void main() {
    // A highp copy: arithmetic on gl_FragCoord itself may run in half floats.
    highp vec2 p = gl_FragCoord.xy;
    highp vec4 d = texture2D(t0, p / viewSize);
    if (level < maxLevel) {
        highp float s = floor(exp2(level) + 0.5);
        highp float first = floor(floor(p.x) / blockSize) * blockSize;
        if (p.x - s >= first) d += texture2D(t0, vec2(p.x - s, p.y) / viewSize);
    }
    gl_FragColor = d;
}
