varying highp vec2 textureCoords;
uniform sampler2D videoTexture;
uniform highp vec2 viewPort;
uniform float edgeWidth;

const float PI = 3.14159265359;

float sampleAlpha(vec2 p) { return texture2D(videoTexture, clamp(p, 0.0, 1.0)).a; }

// The alpha times the least alpha on a circle of 16 samples edgeWidth texels away (the pixel's
// own included); the colour is kept.
void main() {
    vec4 c = texture2D(videoTexture, textureCoords);
    float m = c.a;
    for (int k = 0; k < 16; ++k) {
        float angle = float(k) * PI / 8.0;
        vec2 p = (textureCoords * viewPort + edgeWidth * vec2(cos(angle), sin(angle))) / viewPort;
        m = min(m, sampleAlpha(p));
    }
    gl_FragColor = vec4(c.rgb, c.a * m);
}
