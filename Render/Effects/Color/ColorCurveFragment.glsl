varying highp vec2 uv;
uniform sampler2D source;
uniform sampler2D curve;
uniform float intensity;

// The table: 256 levels wide, one row per curve (master, red, green, blue, alpha).
const vec2 kCurveSize = vec2(256.0, 5.0);

// Texel round(255 v) of a row, read at its centre.
float lookup(float v, float row) {
    float level = floor(clamp(v, 0.0, 1.0) * 255.0 + 0.5);
    return texture2D(curve, vec2(level + 0.5, row + 0.5) / kCurveSize).r;
}

void main() {
    vec4 src = texture2D(source, uv);
    float r = lookup(lookup(src.r, 1.0), 0.0);
    float g = lookup(lookup(src.g, 2.0), 0.0);
    float b = lookup(lookup(src.b, 3.0), 0.0);
    float a = lookup(src.a, 4.0);
    gl_FragColor = mix(src, vec4(r, g, b, a), intensity);
}
