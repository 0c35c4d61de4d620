varying highp vec2 uv;
uniform sampler2D source;
uniform float rParam;
uniform float gParam;
uniform float bParam;
uniform float temperature;
uniform float exposure;
uniform float contrast;
uniform float basicStrength;

const float PI = 3.1415926;

// Warm toward red, cool toward blue, at the pixel's lightness from before the shift.
vec3 applyTemperature(vec3 c) {
    float lightness = rgb2hsl(c).z;
    c.b = clamp(c.b - temperature, 0.0, 1.0);
    c.r = clamp(c.r + temperature, 0.0, 1.0);
    vec3 hsl = rgb2hsl(c);
    hsl.z = lightness;
    return hsl2rgb(hsl);
}

vec3 applyExposure(vec3 c) { return clamp(c * pow(2.0, exposure), 0.0, 1.0); }

vec3 applyContrast(vec3 c) {
    float slant = tan((contrast + 1.0) * PI * 0.25);
    return (c - 0.5) * slant + 0.5;
}

vec3 applyWhiteBalance(vec3 c) { return clamp(c * vec3(rParam, gParam, bParam), 0.0, 1.0); }

void main() {
    vec4 src = texture2D(source, uv);
    vec3 after = applyWhiteBalance(applyContrast(applyExposure(applyTemperature(src.rgb))));
    gl_FragColor = vec4(clamp(mix(src.rgb, after, basicStrength), 0.0, 1.0), src.a);
}
