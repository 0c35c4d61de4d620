varying vec2 uv;
uniform sampler2D t0;
uniform int iFrame;
uniform vec2 viewSize;
uniform float SHADOWMASK_UV_SCALE;
uniform float SCANLINE_UV_SCALE;
uniform float washoutStrength;
uniform float vignetteStrength;
uniform float curvatureStrength;
uniform vec2 curvatureFactor;
uniform lowp float t_flip;

const float SINE_SCALE = 3.14159 * 2.0;

float grille(float x, float offset, float hardness) {
    return smoothstep(0.0, 1.0, sin(x * SINE_SCALE) * hardness + offset);
}

// Every other mask column is shifted by half a row.
float maskRows(vec2 uv) {
    float h = uv.x * 0.5;
    h = h - floor(h) - step(0.5, fract(h));
    if (h < 0.0) uv.y += 0.5;
    return grille(uv.y, 1.0, 0.8);
}

float maskColumn(float x) {
    return grille(x, -0.02, 0.1);
}

vec3 shadowMask(vec2 uv) {
    vec3 columns = vec3(maskColumn(uv.x), maskColumn(uv.x - 0.3), maskColumn(uv.x - 0.6));
    return columns * maskRows(uv);
}

float scanline(float x, float offset, float hardness) {
    float v = sin(x * SINE_SCALE) * hardness + offset;
    float ep = exp(v);
    float em = exp(-v);
    v = (ep - em) / (ep + em);
    return v * 0.5 + 0.5;
}

// Half a line on even frames.
float interlacing() {
    return int(mod(float(iFrame), 2.0)) == 0 ? 0.5 : 0.0;
}

vec3 scanlines(float y) {
    y += interlacing() + 0.25;
    return vec3(scanline(y + 0.08333333, -2.0, 1.0), scanline(y - 0.1 + 0.08333333, -2.0, 0.5),
                scanline(y - 0.15 + 0.08333333, -2.0, 0.3));
}

vec4 readPicture(vec2 p) {
    return texture2D(t0, vec2(p.x, p.y * sign(t_flip) + step(t_flip, 0.0)));
}

// The picture quantised into the given number of lines, neighbouring lines blended by a
// smoothstep; transparent outside the picture.
vec4 samplePicture(vec2 uv, float lines) {
    if (uv.x < 0.0 || uv.x > 1.0 || uv.y < 0.0 || uv.y > 1.0) return vec4(0.0);
    float i = interlacing();
    uv *= lines;
    uv.y += i;
    float f = floor(uv.y);
    vec2 a = vec2(uv.x, f + 1.0);
    vec2 b = vec2(uv.x, f);
    float w = smoothstep(0.0, 1.0, uv.y - f);
    a.y -= i;
    b.y -= i;
    a /= lines;
    b /= lines;
    a.y = 1.0 - a.y;
    b.y = 1.0 - b.y;
    return mix(readPicture(b), readPicture(a), w);
}

// Barrel curvature.
vec2 curve(vec2 uv) {
    uv = (uv - 0.5) * 2.0 * 1.1;
    uv.x *= 1.0 + pow(abs(uv.y) / curvatureFactor.x, 2.0);
    uv.y *= 1.0 + pow(abs(uv.x) / curvatureFactor.y, 2.0);
    uv = uv / 2.0 + 0.5;
    return uv * 0.92 + 0.04;
}

void main() {
    vec2 st = vec2(uv.x, 1.0 - uv.y);
    vec2 s = mix(st, curve(st), curvatureStrength);
    vec2 m = s * viewSize * SHADOWMASK_UV_SCALE;
    float y = s.y * SCANLINE_UV_SCALE;
    vec3 c = samplePicture(s, SCANLINE_UV_SCALE).rgb;
    c = pow(c, vec3(2.2));
    c *= 1.0 + washoutStrength * 3.0;
    float v = abs(16.0 * s.x * s.y * (1.0 - s.x) * (1.0 - s.y));
    c *= pow(v, 0.6 * vignetteStrength);
    c *= scanlines(y) * 40.0;
    c *= shadowMask(m) * 500.0;
    float l = dot(c, vec3(0.3, 0.59, 0.11));
    vec3 c2 = c + l * 0.01;
    c = mix(c, c2 / (0.5 + mix(vec3(l), c2, 0.95)), washoutStrength);
    c = pow(c, vec3(1.0 / 2.2));
    gl_FragColor = vec4(c, 1.0);
}
