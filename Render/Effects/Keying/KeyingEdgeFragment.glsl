varying highp vec2 textureCoords;
uniform sampler2D videoTexture;
uniform highp vec2 viewPort;
uniform float edgeWidth;

// The turn between samples, pi / 8, as its cosine and sine.
const float STEP_COS = 0.92387953251;
const float STEP_SIN = 0.38268343236;

float sampleAlpha(vec2 p) { return texture2D(videoTexture, clamp(p, 0.0, 1.0)).a; }

// The alpha times the least alpha on a circle of 16 samples edgeWidth texels away (the pixel's
// own included); the colour is kept.
void main() {
    vec4 c = texture2D(videoTexture, textureCoords);
    float m = c.a;
    // Directions k pi / 8, k = 0 to 15, each turned one step from the last.
    vec2 direction = vec2(1.0, 0.0);
    for (int k = 0; k < 16; ++k) {
        m = min(m, sampleAlpha((textureCoords * viewPort + edgeWidth * direction) / viewPort));
        direction = vec2(direction.x * STEP_COS - direction.y * STEP_SIN,
                         direction.x * STEP_SIN + direction.y * STEP_COS);
    }
    gl_FragColor = vec4(c.rgb, c.a * m);
}
