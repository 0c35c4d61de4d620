// Colour-space conversions shared by the colour effects; every component in 0..1.
const float kColorSpaceEpsilon = 1e-10;

// Hue, chroma and value.
vec3 rgb2hcv(vec3 rgb) {
    vec4 p = rgb.g < rgb.b ? vec4(rgb.b, rgb.g, -1.0, 2.0 / 3.0)
                           : vec4(rgb.g, rgb.b, 0.0, -1.0 / 3.0);
    vec4 q = rgb.r < p.x ? vec4(p.x, p.y, p.w, rgb.r) : vec4(rgb.r, p.y, p.z, p.x);
    float c = q.x - min(q.w, q.y);
    float h = abs((q.w - q.y) / (6.0 * c + kColorSpaceEpsilon) + q.z);
    return vec3(h, c, q.x);
}

vec3 rgb2hsl(vec3 rgb) {
    vec3 hcv = rgb2hcv(rgb);
    float l = hcv.z - hcv.y * 0.5;
    float s = hcv.y / (1.0 - abs(l * 2.0 - 1.0) + kColorSpaceEpsilon);
    return clamp(vec3(hcv.x, s, l), 0.0, 1.0);
}

vec3 hue2rgb(float h) {
    return clamp(abs(6.0 * h - vec3(3.0, 2.0, 4.0)) * vec3(1.0, -1.0, -1.0) +
                     vec3(-1.0, 2.0, 2.0),
                 0.0, 1.0);
}

vec3 hsl2rgb(vec3 hsl) {
    vec3 rgb = hue2rgb(hsl.x);
    float c = (1.0 - abs(2.0 * hsl.z - 1.0)) * hsl.y;
    return clamp((rgb - 0.5) * c + hsl.z, 0.0, 1.0);
}

vec3 rgb2hsv(vec3 c) {
    vec4 p = c.g < c.b ? vec4(c.b, c.g, -1.0, 2.0 / 3.0) : vec4(c.g, c.b, 0.0, -1.0 / 3.0);
    vec4 q = c.r < p.x ? vec4(p.x, p.y, p.w, c.r) : vec4(c.r, p.y, p.z, p.x);
    float d = q.x - min(q.w, q.y);
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + kColorSpaceEpsilon)),
                d / (q.x + kColorSpaceEpsilon), q.x);
}

vec3 hsv2rgb(vec3 c) {
    vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}
