varying highp vec2 uv;
uniform sampler2D source;
uniform float masterHue;
uniform float redHue;
uniform float yellowHue;
uniform float greenHue;
uniform float cyanHue;
uniform float blueHue;
uniform float magentaHue;
uniform float masterSaturation;
uniform float redSaturation;
uniform float yellowSaturation;
uniform float greenSaturation;
uniform float cyanSaturation;
uniform float blueSaturation;
uniform float magentaSaturation;
uniform float masterLightness;
uniform float redLightness;
uniform float yellowLightness;
uniform float greenLightness;
uniform float cyanLightness;
uniform float blueLightness;
uniform float magentaLightness;
uniform float enableColorize;
uniform float colorizeHue;
uniform float colorizeSaturation;
uniform float colorizeLightness;
uniform float redStart;
uniform float redIn;
uniform float redOut;
uniform float redEnd;
uniform float yellowStart;
uniform float yellowIn;
uniform float yellowOut;
uniform float yellowEnd;
uniform float greenStart;
uniform float greenIn;
uniform float greenOut;
uniform float greenEnd;
uniform float cyanStart;
uniform float cyanIn;
uniform float cyanOut;
uniform float cyanEnd;
uniform float blueStart;
uniform float blueIn;
uniform float blueOut;
uniform float blueEnd;
uniform float magentaStart;
uniform float magentaIn;
uniform float magentaOut;
uniform float magentaEnd;

// Toward white for p > 0, toward black otherwise.
vec3 adjustLightness(vec3 rgb, float p) { return p > 0.0 ? rgb + (1.0 - rgb) * p : rgb + rgb * p; }

vec3 adjustSaturation(vec3 rgb, float p) {
    p = clamp(p, -1.0, 1.0);
    float high = max(rgb.r, max(rgb.g, rgb.b));
    float low = min(rgb.r, min(rgb.g, rgb.b));
    float delta = high - low;
    if (delta == 0.0) return rgb;
    float v = high + low;
    float l = v / 2.0;
    float s = l < 0.5 ? delta / v : delta / (2.0 - v);
    if (p >= 0.0) {
        float a = p + s >= 1.0 ? s : 1.0 - p;
        a = 1.0 / a - 1.0;
        return rgb + (rgb - l) * a;
    }
    return l + (rgb - l) * (1.0 + p);
}

// Adds a range's amounts for hue h (-3..3): in full between in and out, fading over start..in
// and out..end; a part whose ends are in the wrong order wraps across +-3. Positive saturation
// takes no fade.
void addRange(float h, float rs, float ri, float ro, float re, float hp, float sp, float lp,
              inout vec3 sum) {
    if ((ri < ro && h >= ri && h <= ro) || (ri >= ro && (h >= ri || h <= ro))) {
        sum += vec3(hp, sp, lp);
    }
    float t = -1.0;
    if (rs < ri) {
        if (h > rs && h < ri) t = (h - rs) / (ri - rs);
    } else if (h > rs) {
        t = (h - rs) / (ri - rs + 6.0);
    } else if (h < ri) {
        t = (h - rs + 6.0) / (ri - rs + 6.0);
    }
    if (t >= 0.0) sum += vec3(hp * t, sp >= 0.0 ? sp : sp * t, lp * t);
    t = -1.0;
    if (ro < re) {
        if (h > ro && h < re) t = (h - ro) / (re - ro);
    } else if (h > ro) {
        t = (h - ro) / (re - ro + 6.0);
    } else if (h < re) {
        t = (h - ro + 6.0) / (re - ro + 6.0);
    }
    if (t >= 0.0) sum += vec3(hp * (1.0 - t), sp >= 0.0 ? sp : sp * (1.0 - t), lp * (1.0 - t));
}

vec3 applyHSL(vec3 src) {
    vec3 hsv = rgb2hsv(src);
    float h = 6.0 * hsv.x;
    if (h > 3.0) h -= 6.0;
    hsv.x = mod(hsv.x + masterHue, 1.0);
    vec3 rgb = hsv2rgb(hsv);
    rgb = adjustLightness(rgb, masterLightness);
    rgb = adjustSaturation(rgb, masterSaturation);
    vec3 sum = vec3(0.0);
    addRange(h, redStart, redIn, redOut, redEnd, redHue, redSaturation, redLightness, sum);
    addRange(h, yellowStart, yellowIn, yellowOut, yellowEnd, yellowHue, yellowSaturation,
             yellowLightness, sum);
    addRange(h, greenStart, greenIn, greenOut, greenEnd, greenHue, greenSaturation,
             greenLightness, sum);
    addRange(h, cyanStart, cyanIn, cyanOut, cyanEnd, cyanHue, cyanSaturation, cyanLightness, sum);
    addRange(h, blueStart, blueIn, blueOut, blueEnd, blueHue, blueSaturation, blueLightness, sum);
    addRange(h, magentaStart, magentaIn, magentaOut, magentaEnd, magentaHue, magentaSaturation,
             magentaLightness, sum);
    hsv = rgb2hsv(rgb);
    hsv.x = mod(hsv.x + sum.x, 1.0);
    if (sum.z < 0.0) hsv.z = hsv.z + sum.z * hsv.y * hsv.z;
    hsv.y = hsv.y * (1.0 - abs(sum.z));
    return adjustSaturation(hsv2rgb(hsv), sum.y);
}

vec3 applyColorize(vec3 src) {
    vec3 rgb = adjustLightness(src, colorizeLightness);
    float l = rgb2hsl(rgb).z;
    return hsl2rgb(vec3(colorizeHue, colorizeSaturation, l));
}

void main() {
    vec4 c = texture2D(source, uv);
    vec3 rgb = enableColorize != 0.0 ? applyColorize(c.rgb) : applyHSL(c.rgb);
    gl_FragColor = vec4(rgb, c.a);
}
