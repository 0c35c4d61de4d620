precision mediump float;
varying highp vec2 textureCoordinate;
uniform sampler2D orTexture;
uniform float orFlip;
uniform sampler2D inputTexture;
uniform float inputFlip;
uniform sampler2D blurTexture;
uniform sampler2D highPassBlurTexture;
uniform float intensity;

const float kSkinHue = 0.05;
const float kSkinRange = 0.10;

float skinFactor(vec3 c) {
    vec4 k = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, k.wz), vec4(c.gb, k.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    float hue = abs(q.z + (q.w - q.y) / (6.0 * d + 1e-10));
    float dist = hue - kSkinHue;
    if (abs(dist) > 0.5) dist += sign(dist);
    return 1.0 - smoothstep(kSkinRange - 0.01, kSkinRange, abs(dist) / 0.5);
}

vec2 flipped(vec2 at, float flip) { return vec2(at.x, at.y * sign(flip) + step(flip, 0.0)); }

void main() {
    vec4 orig = texture2D(orTexture, flipped(textureCoordinate, orFlip));
    vec4 src = texture2D(inputTexture, flipped(textureCoordinate, inputFlip));
    vec4 blur = texture2D(blurTexture, textureCoordinate);
    vec4 hp = texture2D(highPassBlurTexture, textureCoordinate);
    float value = clamp((min(src.b, blur.b) - 0.2) * 5.0, 0.0, 1.0);
    float m = max(hp.r, max(hp.g, hp.b));
    float strength = (1.0 - m / (m + 0.2)) * value * intensity;
    gl_FragColor = vec4(mix(src.rgb, blur.rgb, strength * skinFactor(orig.rgb)), src.a);
}
