varying highp vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform highp vec2 iResolution;
uniform float WIDTH;
// Margins measured inward: v = 0, v = 1, u = 0, u = 1.
uniform vec4 rect;

const int SAMPLES = 64;
// The turn between samples, 2 pi / SAMPLES, as its cosine and sine.
const float STEP_COS = 0.99518472667;
const float STEP_SIN = 0.09801714033;

// Inside the margins every pixel's alpha is multiplied by the least alpha on a circle of 64
// samples WIDTH texels away (its own included); outside them the pixel turns transparent.
void main() {
    vec2 uv = textureCoords;
    vec4 c = texture2D(texture_q1k, uv);
    float m = c.a;
    if (uv.x >= rect.z && uv.x <= 1.0 - rect.w && uv.y >= rect.x && uv.y <= 1.0 - rect.y) {
        if (WIDTH > 0.0) {
            // The direction turns by one step before each sample: pi / 32 up to 2 pi.
            vec2 direction = vec2(1.0, 0.0);
            for (int i = 1; i <= SAMPLES; ++i) {
                direction = vec2(direction.x * STEP_COS - direction.y * STEP_SIN,
                                 direction.x * STEP_SIN + direction.y * STEP_COS);
                vec2 p = clamp((uv * iResolution + WIDTH * direction) / iResolution, 0.0, 1.0);
                m = min(m, texture2D(texture_q1k, p).a);
            }
        }
    } else {
        m = 0.0;
    }
    gl_FragColor = vec4(c.rgb, c.a * m);
}
