// God rays: the mean of the bright pass along the last L texels of each pixel's ray toward
// `radialCenter` (the difference of two radial prefix sums in `shadowTexture`, three rays
// averaged), scaled back by 1000 and by 2^`exposure`, screened over the picture or shown alone
// (`shadowOnly`). Positions are in the ray box's texels (`uStep` = 1 / its reduction).
varying highp vec2 uv;
uniform highp vec2 viewSize;
uniform sampler2D videoTexture;
uniform lowp float flip;
uniform sampler2D shadowTexture;
uniform highp vec2 offset;
uniform highp vec2 sSize;
uniform highp vec2 radialCenter;
uniform float shadowLength;
uniform float exposure;
uniform float uStep;
uniform float shadowOnly;

vec4 sums(highp vec2 x) {
    return texture2D(shadowTexture, (x + offset) / sSize);
}

vec4 rayMean(highp vec2 p) {
    highp vec2 v = p - radialCenter;
    float y = length(v);
    if (y < 0.5) return sums(p) * 1000.0;
    float L = min(y, shadowLength * sin(atan(y / (800.0 * uStep))));
    return abs(sums(p) - sums(p - normalize(v) * L)) / max(1.0, L) * 1000.0;
}

void main() {
    highp vec2 q = uv * viewSize * uStep;
    highp vec2 v = q - radialCenter;
    float len = length(v);
    vec4 base = texture2D(videoTexture, vec2(uv.x, uv.y * sign(flip) + step(flip, 0.0)));
    vec4 shine = base;
    if (len > 0.5) {
        highp vec2 n = v / len;
        shine = (rayMean(q) + rayMean(radialCenter + (len + uStep) * n) +
                 rayMean(radialCenter + (len - uStep) * n)) * 0.33333;
    }
    shine = clamp(shine * exp2(exposure), 0.0, 1.0);
    if (shadowOnly > 0.5) {
        gl_FragColor = shine;
        return;
    }
    float a = shine.a + base.a * (1.0 - shine.a);
    if (a <= 0.0) {
        gl_FragColor = vec4(0.0);
        return;
    }
    vec3 screen = 1.0 - (1.0 - base.rgb) * (1.0 - shine.rgb);
    vec3 rgb = (1.0 - shine.a / a) * base.rgb +
               (shine.a / a) * ((1.0 - base.a) * shine.rgb + base.a * screen);
    gl_FragColor = vec4(rgb, a);
}
