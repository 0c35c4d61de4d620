// @piece common
varying vec2 textureCoords;
uniform sampler2D videoTexture;
uniform lowp float flip;
uniform vec2 viewPort;
uniform float shapeSize1;
uniform float shapeSize2;
uniform mat3 shapeTransform;
uniform vec2 center;
uniform float shadowSize;
uniform float shadowAlpha;
uniform vec4 shadowColor;
uniform float bgAlpha;
uniform float alphaFactor;
uniform float drawShadow;
uniform int instances;
uniform mat3 transforms[20];
uniform float opacityOffset;
uniform float shapeSize1Offset;
uniform float shapeSize2Offset;

const float SQRT_2 = 1.4142135623730951;

// The signed distance of q from the shape around c (negative inside); one of the shape pieces
// below supplies it.
float shapeFunc(vec2 q, vec2 c, float s1, float s2);

// Straight (not premultiplied) src over prev.
vec4 blend(vec4 prev, vec4 src) {
    return vec4((1.0 - src.a) * prev.rgb + src.a * src.rgb, src.a + prev.a * (1.0 - src.a));
}

// Texture positions outside [0, 1] are mirrored back into it.
float mirrored(float t) {
    float x = abs(t);
    float f = fract(x);
    return mod(floor(x), 2.0) < 0.5 ? f : 1.0 - f;
}

vec4 echo(vec2 p, mat3 transform, float i) {
    vec2 pi = (transform * vec3(p, 1.0)).xy;
    vec2 q = (shapeTransform * vec3(pi, 1.0)).xy;
    float d = alphaFactor * shapeFunc(q, center, shapeSize1 + shapeSize1Offset * i,
                                      shapeSize2 + shapeSize2Offset * i);
    // Visible where d >= 1, hidden where d <= 0.
    float a = smoothstep(0.0, 1.0, d);
    // From the line d = 1 into the hidden side: a shadow fading over shadowSize pixels, or a
    // solid band of shadowSize pixels with a one-pixel soft rim.
    float e = d - 1.0;
    float shadow = 1.0 - smoothstep(0.0, shadowSize, abs(e));
    float stroke = 1.0 - smoothstep(shadowSize, shadowSize + 1.0, abs(e));
    float edge = e < 0.0 ? clamp(mix(stroke, shadow, drawShadow), 0.0, 1.0) : 0.0;
    vec2 t = vec2(pi.x / viewPort.x, (1.0 - pi.y / viewPort.y) * sign(flip) + step(flip, 0.0));
    vec4 c = texture2D(videoTexture, vec2(mirrored(t.x), mirrored(t.y)));
    c.a *= a;
    vec4 s = vec4(shadowColor.rgb, shadowColor.a * edge * edge * shadowAlpha);
    c = blend(s, c);
    c.a *= clamp(1.0 - opacityOffset * i, 0.0, 1.0);
    return c;
}

void main() {
    vec2 t = vec2(textureCoords.x, textureCoords.y * sign(flip) + step(flip, 0.0));
    vec4 bg = texture2D(videoTexture, t);
    bg.a *= bgAlpha;
    // Pixels measured downwards from the top edge.
    vec2 p = vec2(textureCoords.x, 1.0 - textureCoords.y) * viewPort;
    // From the last echo to the first, so that the first lies on top: `transforms` holds the
    // echoes last first, so that it is indexed by the loop index alone (a uniform array in a
    // fragment stage of GLSL ES 1.00 promises no other index).
    for (int k = 0; k < 20; ++k) {
        if (k >= instances) break;
        bg = blend(bg, echo(p, transforms[k], float(instances - 1 - k)));
    }
    gl_FragColor = bg;
}
// @piece shape1
// Circle of radius s1.
float shapeFunc(vec2 q, vec2 c, float s1, float s2) {
    return length(q - c) - s1;
}
// @piece shape2
// Ring between the radii s2 and s1.
float shapeFunc(vec2 q, vec2 c, float s1, float s2) {
    vec2 P = c - q;
    return max(length(P) - s1, -(length(P) - s2));
}
// @piece shape3
// X-shaped cross: a square of side s1 turned 45 degrees, arms s1 - 2 s2 thick.
float shapeFunc(vec2 q, vec2 c, float s1, float s2) {
    vec2 P = c - q;
    float x = SQRT_2 / 2.0 * (P.x - P.y);
    float y = SQRT_2 / 2.0 * (P.x + P.y);
    float r1 = max(abs(x - s2), abs(x + s2));
    float r2 = max(abs(y - s2), abs(y + s2));
    float r3 = max(abs(x), abs(y));
    return max(min(r1, r2), r3) - s1 / 2.0;
}
// @piece shape4
// Equilateral triangle of inradius s1, one corner up.
float shapeFunc(vec2 q, vec2 c, float s1, float s2) {
    vec2 P = c - q;
    float a = atan(P.x, P.y) + 1.0471975511965976;
    return cos(floor(0.5 + a / 2.0943951023931953) * 2.0943951023931953 - a) * length(P) - s1;
}
// @piece shape5
// Rectangle of half-width s1 and half-height s2.
float shapeFunc(vec2 q, vec2 c, float s1, float s2) {
    vec2 lo = c - vec2(s1, s2);
    vec2 hi = c + vec2(s1, s2);
    vec2 d2 = max(lo - q, q - hi);
    return length(max(d2, 0.0)) + min(0.0, max(d2.x, d2.y));
}
// @piece shape6
// Regular hexagon of inradius s1, corners up and down.
float shapeFunc(vec2 q, vec2 c, float s1, float s2) {
    vec2 P = c - q;
    float a = atan(P.x, P.y) + 0.5235987755982988;
    return cos(floor(0.5 + a / 1.0471975511965976) * 1.0471975511965976 - a) * length(P) - s1;
}
// @piece shape7
// Regular octagon of inradius s1, corners up, down, left and right.
float shapeFunc(vec2 q, vec2 c, float s1, float s2) {
    vec2 P = c - q;
    float a = atan(P.x, P.y) + 0.39269908169872414;
    return cos(floor(0.5 + a / 0.7853981633974483) * 0.7853981633974483 - a) * length(P) - s1;
}
// @piece shape8
// Upside-down T inside a square of side s1, bars s1 - 2 s2 thick.
float shapeFunc(vec2 q, vec2 c, float s1, float s2) {
    vec2 P = c - q;
    float x = -P.y;
    float y = P.x;
    float r1 = max(abs(x - s2 + s2), abs(x - s2 - s2));
    float r2 = max(abs(y - s2), abs(y + s2));
    float r3 = max(abs(x), abs(y));
    return max(min(r1, r2), r3) - s1 / 2.0;
}
// @piece shape9
// Chevron pointing right: a diamond of half-side s1 without the quarter at its left corner.
float shapeFunc(vec2 q, vec2 c, float s1, float s2) {
    vec2 P = c - q;
    float x = (1.0 / SQRT_2) * (P.x - P.y);
    float y = (1.0 / SQRT_2) * (P.x + P.y);
    float r1 = max(abs(x), abs(y)) - s1;
    float r2 = max(abs(x - s1), abs(y - s1)) - s1;
    return max(r1, -r2);
}
