// Neon strokes along the outline of a picture. `t0` holds the distance field (r: distance to
// the outline divided by the end distance), `t1` the picture, read at `uv` through its flip.
// Every length is in units of the end distance. Stroke s of `strokeCount` (at least 1, at most
// kMaxStrokes) is the band [pos(s), pos(s) + width], pos spread evenly from the start to 1; its
// colour comes from the eight `strokeColors` (cycled, random or a gradient over `colorCount`,
// 1..8), its alpha from the visibility, and it adds a soft glow on both sides and a bright core.
// `composite` 1 lays the strokes over the picture with an additive blend. Straight colour out.
varying vec2 uv;
uniform sampler2D t0;
uniform sampler2D t1;
uniform vec4 strokeColors[8];
uniform int strokeCount;
uniform int colorCount;
uniform int colorType;
uniform int visibleDirection;
uniform float visibleSeed;
uniform float visibleValue;
uniform float colorSeed;
uniform float glowSeed;
uniform float edgeStartDist;
uniform float edgeEndDist;
uniform float edgeSize;
uniform float glowSize;
uniform float glowAlpha;
uniform float glowRandom;
uniform float composite;
uniform vec2 viewSize;

// The loop bound of the strokes (the effect caps its stroke count to it).
const int kMaxStrokes = 64;

float hash(vec2 p) {
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

// smoothstep that stays a step when both edges meet.
float edgeStep(float e0, float e1, float x) {
    if (e1 <= e0) return step(e0, x);
    return smoothstep(e0, e1, x);
}

vec4 strokeColor(float index) {
    vec4 c = strokeColors[0];
    for (int k = 1; k < 8; ++k) {
        if (float(k) == index) c = strokeColors[k];
    }
    return c;
}

vec4 pick(float s, float count, float colours) {
    if (colorType == 0) return strokeColor(mod(s, colours));
    if (colorType == 1) {
        float h = hash(vec2(s / count, colorSeed));
        return strokeColor(floor(min(h * colours, colours - 0.1)));
    }
    float p = s / max(count - 1.0, 1.0) * (colours - 1.0);
    return mix(strokeColor(floor(p)), strokeColor(ceil(p)), fract(p));
}

float visible(float s, float count) {
    float f = s / max(1.0, count - 1.0);
    float v = f;
    if (visibleDirection == 1) v = 1.0 - f;
    if (visibleDirection == 2) v = step(visibleValue, hash(vec2(s + 2.0, visibleSeed)));
    return v <= visibleValue ? sign(visibleValue) : 0.0;
}

void main() {
    float dist = texture2D(t0, gl_FragCoord.xy / viewSize).r;
    float onePix = 2.0 / edgeEndDist;
    float width = edgeSize / edgeEndDist;
    float halfWidth = max(width * 0.5, 1e-6);
    float glow = glowSize / edgeEndDist;
    float start = edgeStartDist / edgeEndDist;
    float count = float(strokeCount);
    float colours = float(colorCount);
    vec4 strokes = vec4(0.0);
    for (int i = 0; i < kMaxStrokes; ++i) {
        if (i >= strokeCount) break;
        float s = float(i);
        vec4 c = pick(s, count, colours);
        c.a *= visible(s, count);
        float d0 = start + (1.0 - start) * s / max(1.0, count - 1.0);
        float d1 = d0 + width;
        float mid = (d0 + d1) * 0.5;

        float r = hash(vec2(s + 1.0, glowSeed));
        float strength = glowAlpha;
        if (glowRandom > 0.0 && r < glowRandom) strength = r / glowRandom * glowAlpha;

        float glowValue = dist >= mid ? 1.0 - edgeStep(d1, d1 + glow, dist)
                                      : edgeStep(d0 - glow, d0, dist);
        strokes += c * pow(glowValue, 1.0 / 2.2) * strength;

        float value = dist >= mid ? 1.0 - smoothstep(d1, d1 + onePix, dist)
                                  : smoothstep(d0, d0 + onePix, dist);
        float edge = clamp(abs(dist - (d0 + width * 0.5)) / halfWidth, 0.0, 1.0);
        edge = mix(1.0, edge * edge, clamp(strength * 10.0, 0.0, 1.0));
        edge = clamp(edge, 0.001, 1.0);
        strokes += vec4(c.rgb / edge * value, c.a * value);
    }
    vec4 o = texture2D(t1, uv);
    float a = strokes.a + o.a * (1.0 - strokes.a);
    vec4 added = vec4(0.0);
    if (a > 0.0) {
        float k = strokes.a / a;
        added = vec4((1.0 - k) * o.rgb +
                         k * ((1.0 - o.a) * strokes.rgb + o.a * min(vec3(1.0), o.rgb + strokes.rgb)),
                     a);
    }
    vec4 result = mix(strokes, added, composite);
    gl_FragColor = result.a > 0.0 ? vec4(result.rgb / result.a, result.a) : vec4(0.0);
}
