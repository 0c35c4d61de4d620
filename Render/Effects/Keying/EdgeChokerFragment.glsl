varying highp vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform highp vec2 iResolution;
uniform float WIDTH;
// Margins measured inward: v = 0, v = 1, u = 0, u = 1.
uniform vec4 rect;

const int SAMPLES = 64;
const float PI = 3.14159265359;

// Inside the margins every pixel's alpha is multiplied by the least alpha on a circle of 64
// samples WIDTH texels away (its own included); outside them the pixel turns transparent.
void main() {
    vec2 uv = textureCoords;
    vec4 c = texture2D(texture_q1k, uv);
    float m = c.a;
    if (uv.x >= rect.z && uv.x <= 1.0 - rect.w && uv.y >= rect.x && uv.y <= 1.0 - rect.y) {
        if (WIDTH > 0.0) {
            for (int i = 1; i <= SAMPLES; ++i) {
                float angle = float(i) * PI / 32.0;
                vec2 p = clamp((uv * iResolution + WIDTH * vec2(cos(angle), sin(angle))) /
                                   iResolution,
                               0.0, 1.0);
                m = min(m, texture2D(texture_q1k, p).a);
            }
        }
    } else {
        m = 0.0;
    }
    gl_FragColor = vec4(c.rgb, c.a * m);
}
