// Map type 0: random grey cells, each contributing from its (jittered) point with a weight that
// falls off over 1.414 cells; Blur 0 gives nearly flat cells with sharp borders, 1 blends them.
uniform highp vec2 columnsRows;
uniform highp vec2 patternOffset;
uniform float patternRotation;
uniform float patternBlur;
uniform highp vec2 patternRandom;
uniform highp float patternRandomSeed;
uniform highp float colorRandomSeed;

highp float hash1(highp vec2 v) { return fract(sin(dot(v, vec2(127.1, 311.7))) * 43758.5453); }

highp vec3 hash3(highp vec2 v) {
    highp vec3 h = vec3(dot(v, vec2(127.1, 311.7)), dot(v, vec2(269.5, 183.3)),
                        dot(v, vec2(419.2, 371.9)));
    return fract(sin(h) * 43758.5453);
}

float mapValue(highp vec2 p) {
    highp vec2 q = rotated((p - vec2(0.5)) * viewPort, patternRotation) - patternOffset * viewPort;
    highp vec2 c = q / (viewPort / columnsRows);
    highp vec2 i = floor(c);
    highp vec2 f = c - i;
    float k = 1.0 + 63.0 * pow(clamp(1.0 - patternBlur, 0.0, 1.0), 6.0);
    float weights = 0.0;
    float greys = 0.0;
    for (int x = -2; x <= 2; ++x) {
        for (int y = -2; y <= 2; ++y) {
            highp vec2 g = vec2(float(x), float(y));
            highp vec3 o = hash3(i + g + vec2(patternRandomSeed));
            highp vec2 d = g - f + o.xy * patternRandom;
            float w = pow(1.0 - smoothstep(0.0, 1.414, length(d)), k);
            weights += w;
            greys += hash1(i + g + vec2(colorRandomSeed)) * w;
        }
    }
    // Jitter can take every point 1.414 cells away: mid grey there.
    return weights > 0.0 ? greys / weights : 0.5;
}
