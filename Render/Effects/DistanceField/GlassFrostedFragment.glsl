// Frosted glass: a grid of soft random cells (columnsRows, moved, rotated, jittered and softened
// by the pattern uniforms) whose shading bends the picture like bumps in the glass.
uniform vec2 viewSize;
uniform vec2 columnsRows;
uniform vec2 patternOffset;
uniform vec2 patternRandom;
uniform float patternBlur;
uniform float patternRotation;
uniform float colorRandomSeed;
uniform float patternRandomSeed;
uniform float refraction;

float generateMap(vec2 p) {
    vec2 pos = (p - 0.5) * viewSize;
    float c = cos(patternRotation);
    float s = sin(patternRotation);
    pos = vec2(pos.x * c + pos.y * s, -pos.x * s + pos.y * c);
    pos -= patternOffset * viewSize;
    vec2 block = viewSize / columnsRows;
    float k = 1.0 + 63.0 * pow(1.0 - patternBlur, 6.0);
    vec2 i = floor(pos / block);
    vec2 f = fract(pos / block);
    vec2 sum = vec2(0.0);
    for (int y = -2; y <= 2; ++y) {
        for (int x = -2; x <= 2; ++x) {
            vec2 g = vec2(float(x), float(y));
            vec3 o = hash3(i + g + vec2(patternRandomSeed)) * vec3(patternRandom, 1.0);
            vec2 d = g - f + o.xy;
            float w = pow(1.0 - smoothstep(0.0, 1.414, length(d)), k);
            sum += vec2(hash(i + g + vec2(colorRandomSeed)) * w, w);
        }
    }
    return sum.y > 0.0 ? sum.x / sum.y : 0.0;
}

vec3 bump(vec2 p) {
    float a = generateMap(p);
    float b = generateMap(p - vec2(viewSizeFactor.x, 0.0));
    float c = generateMap(p - vec2(0.0, viewSizeFactor.y));
    float sharpness = 5.0 + 20.0 * (1.0 - refraction);
    return normalize(vec3(b - a, c - a, sharpness));
}

void main() {
    vec2 uv0 = vec2(uv.x, 1.0 - uv.y);
    vec4 colour = flipped(t0, uv, t_flip);
    vec3 r = refract(vec3(uv0, 1.0), bump(uv0), 1.0);
    vec4 glass = flipped(t0, vec2(r.x, 1.0 - r.y), t_flip);
    glass = normalBlend(glass, grain());
    gl_FragColor = glassOutput(colour, glass);
}
