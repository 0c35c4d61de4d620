varying vec2 textureCoords;
uniform sampler2D videoTexture;
uniform lowp float flip;
uniform vec2 viewPort;
uniform float size;
uniform float bgAlpha;
uniform int affectType;
uniform float affectRange;
uniform float invertAffect;
uniform vec2 origin;
uniform vec4 foreground;
uniform vec4 background;
uniform float rotation;

const vec3 W = vec3(0.2125, 0.7154, 0.0721);

// Luminance, red, green or blue, each times alpha.
float affect(vec4 color) {
    if (affectType == 1) return color.r * color.a;
    if (affectType == 2) return color.g * color.a;
    if (affectType == 3) return color.b * color.a;
    return dot(color.rgb, W) * color.a;
}

float map(float v, float a, float b, float c, float d) {
    return c + (d - c) * (v - a) / (b - a);
}

// Below the affected share no dot, and no dot at weight 1 (a transparent or, not inverted, a
// black part); others scaled into the share.
float colorWeight(vec4 color) {
    float aV = affect(color);
    float weight = mix(1.0 - aV, aV, invertAffect);
    weight = step(affectRange, weight) * sign(abs(weight - 1.0)) * weight;
    return map(weight, 0.0, 1.0, 0.0, 1.0 - affectRange);
}

// 0 inside a dot of radius r, 1 outside, a one-pixel soft edge; no dot below half a pixel.
float d2alpha(float d, float r) {
    return mix(1.0, smoothstep(r - 0.5, r + 0.5, d), step(0.5, r));
}

vec2 grid(vec2 px, float s) {
    return px - mod(px, s);
}

mat2 rotm(float r) {
    return mat2(cos(r), -sin(r), sin(r), cos(r));
}

// The dot of the rotated grid's cell that holds pos, or of a neighbour cell (offset).
float halfTone(vec2 pos, float s, float radius, vec2 offset, mat2 rot) {
    vec2 c = grid(rot * pos, s) + s * 0.5;
    c = (c + offset) * rot;
    vec2 t = (c + origin) / viewPort;
    vec4 colour = texture2D(videoTexture, vec2(t.x, t.y * sign(flip) + step(flip, 0.0)));
    return d2alpha(length(c - pos), colorWeight(colour) * radius);
}

void main() {
    vec2 pos = textureCoords * viewPort - origin;
    float radius = size * 0.6;
    mat2 rot = rotm(rotation);
    // Dots up to 0.6 of a cell reach into the four side neighbours.
    float outside = halfTone(pos, size, radius, vec2(0.0, 0.0), rot);
    outside = min(outside, halfTone(pos, size, radius, vec2(-size, 0.0), rot));
    outside = min(outside, halfTone(pos, size, radius, vec2(size, 0.0), rot));
    outside = min(outside, halfTone(pos, size, radius, vec2(0.0, -size), rot));
    outside = min(outside, halfTone(pos, size, radius, vec2(0.0, size), rot));
    vec3 colour = mix(foreground.rgb, mix(foreground.rgb, background.rgb, outside), bgAlpha);
    gl_FragColor = vec4(colour, mix(1.0 - outside, 1.0, bgAlpha));
}
