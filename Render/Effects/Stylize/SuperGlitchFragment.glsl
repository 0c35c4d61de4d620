// @piece common
varying vec2 uv;
uniform sampler2D videoTexture;
uniform float iTime;

vec4 premultiplied(vec4 c) {
    return vec4(c.rgb * c.a, c.a);
}

// Straight colour again; a transparent result stays as it is.
vec4 straight(vec4 c) {
    return c.a == 0.0 ? c : vec4(c.rgb / c.a, c.a);
}
// @piece slices
float r(float x, float y) {
    return fract(sin(x * 12.9898 + y * 4.1414) * 43758.5453);
}

float range(float x, float y, float lo, float hi) {
    return lo + r(x, y) * (hi - lo);
}

// Two random horizontal slices shifted sideways and one colour channel displaced; the random
// state changes 36 times per unit of effect time.
void main() {
    float time = floor(iTime * 0.6 * 60.0);
    vec4 c = premultiplied(texture2D(videoTexture, uv));
    for (int i = 0; i < 2; ++i) {
        float fi = float(i);
        float sliceY = r(time, 2345.0 + fi);
        float sliceH = r(time, 9035.0 + fi) * 0.25;
        float shift = range(time, 9625.0 + fi, -0.1, 0.1);
        // A slice that wraps past the top takes no pixel.
        if (uv.y >= sliceY && uv.y < fract(sliceY + sliceH)) {
            c = premultiplied(texture2D(videoTexture, vec2(uv.x + shift, uv.y)));
        }
    }
    float k = r(time, 9545.0);
    vec2 offset = vec2(range(time, 9545.0, -0.2 / 6.0, 0.2 / 6.0),
                       range(time, 7205.0, -0.2 / 6.0, 0.2 / 6.0));
    vec4 s = texture2D(videoTexture, uv + offset);
    if (k < 0.33) {
        c.r = s.r * s.a;
    } else if (k < 0.66) {
        c.g = s.g * s.a;
    } else {
        c.b = s.b * s.a;
    }
    gl_FragColor = straight(c);
}
// @piece waves
uniform vec2 texSize;

float q(vec2 v) {
    return fract(sin(v.x * 12.9898 + v.y * 78.233) * 43758.5453);
}

// Rows bent along a sine in bands of n pixel rows, a red/blue split, brightened by 1.5.
void main() {
    vec2 f = uv * texSize;
    float n = q(vec2(iTime, iTime)) * 4.0;
    vec2 uv2;
    vec2 d;
    if (n != 0.0 && mod(f.y, n) > n / 8.0) {
        float o = sin(f.y / n * iTime) * n * 2.0;
        uv2 = vec2(f.x + o, f.y + o / 2.0) / texSize;
        d = o * n * vec2(0.005, 0.0);
    } else {
        uv2 = vec2(f.x - 4.0 * n, f.y + n / 2.0) / texSize;
        d = n * vec2(0.05, 0.0);
    }
    vec4 t = texture2D(videoTexture, uv2);
    vec4 red = texture2D(videoTexture, uv2 + d);
    vec4 blue = texture2D(videoTexture, uv2 - d);
    vec4 c = premultiplied(t);
    c.r *= red.r * red.a;
    c.g *= t.g * t.a;
    c.b *= blue.b * blue.a;
    // The alpha above 1 divides unclamped; it is clamped when written.
    gl_FragColor = straight(c * 1.5);
}
