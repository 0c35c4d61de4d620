varying vec2 textureCoords;
uniform sampler2D videoTexture;
uniform vec2 viewPort;
uniform vec4 bgColor;
uniform float waveWidth;
uniform float waveHeight;
uniform float threshold;
uniform float layerAlpha;
uniform float bgAlpha;
uniform vec2 origin;

// Distance between the lines of one family, in pixels.
const float SPACING = 6.0;
const float DEG_TO_RAD = 0.017453292519943;
// Saturation and value are posterised to steps of this.
const float CUT = 1.0 / 6.0;

vec3 rgb2hsv(vec3 c) {
    vec4 k = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = c.g < c.b ? vec4(c.b, c.g, k.w, k.z) : vec4(c.g, c.b, k.x, k.y);
    vec4 q = c.r < p.x ? vec4(p.x, p.y, p.w, c.r) : vec4(c.r, p.y, p.z, p.x);
    float d = q.x - min(q.w, q.y);
    float e = 1.0e-10;
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}

vec3 hsv2rgb(vec3 c) {
    vec3 m = abs(fract(c.x + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(m - 1.0, 0.0, 1.0), c.y);
}

// One family of wavy lines: drawn over o where the posterised luminance L is dark enough.
vec4 level(vec4 o, vec2 coords, float L, vec4 sc, vec4 bg, float angle, float luminance,
           float strength, float thickness) {
    float t = angle * DEG_TO_RAD;
    vec2 P = vec2(coords.x * cos(t) - coords.y * sin(t), coords.x * sin(t) + coords.y * cos(t));
    float w = P.y - sin(P.x / waveWidth) * waveHeight;
    float e = mod(w, SPACING) - thickness;
    float mask = smoothstep(thickness / 2.0 - 0.5, thickness / 2.0 + 0.5, abs(e));
    if (L <= 1.0 - mix(1.01, luminance, threshold)) {
        o = mix(mix(sc, bg, strength), o, mask);
    }
    return o;
}

void main() {
    vec2 coords = textureCoords * viewPort - origin;
    vec4 c = texture2D(videoTexture, textureCoords);
    vec4 sc = mix(bgColor, vec4(c.rgb, 1.0), layerAlpha);
    vec4 bg = mix(vec4(sc.rgb, 0.0), vec4(1.0), bgAlpha);
    vec3 hsv = rgb2hsv(c.rgb);
    hsv.y = CUT * floor(hsv.y / CUT);
    hsv.z = CUT * floor(hsv.z / CUT);
    float L = dot(hsv2rgb(hsv), vec3(0.2125, 0.7154, 0.0721));
    vec4 o = bg;
MONEY_LEVELS
    gl_FragColor = vec4(o.rgb, o.a * c.a);
}
