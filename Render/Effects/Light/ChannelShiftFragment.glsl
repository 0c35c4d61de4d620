// Each colour channel read through an affine of its own (`rTransform`, `gTransform`,
// `bTransform`: a, c, b, d, tx, ty, mapping pixel p to (a x + b y + tx, c x + d y + ty)),
// wrapped around the picture's edges, multiplied by the sample's alpha and pushed toward white
// (push > 0) or black (push < 0) by `channelOpacity`. The alpha is the pixel's own.
varying highp vec2 uv;
uniform sampler2D videoTexture;
uniform vec3 channelOpacity;
uniform highp vec2 viewSize;
uniform highp float rTransform[6];
uniform highp float gTransform[6];
uniform highp float bTransform[6];

highp vec2 transformed(highp vec2 p, highp float m0, highp float m1, highp float m2,
                       highp float m3, highp float m4, highp float m5) {
    return vec2(m0 * p.x + m2 * p.y + m4, m1 * p.x + m3 * p.y + m5);
}

vec4 readTexture(highp vec2 q) {
    return texture2D(videoTexture, q - floor(q));
}

float push(float v, float o) {
    return o >= 0.0 ? mix(v, 1.0, o) : mix(v, 0.0, -o);
}

void main() {
    highp vec2 p = uv * viewSize;
    vec4 r = readTexture(transformed(p, rTransform[0], rTransform[1], rTransform[2],
                                     rTransform[3], rTransform[4], rTransform[5]) / viewSize);
    vec4 g = readTexture(transformed(p, gTransform[0], gTransform[1], gTransform[2],
                                     gTransform[3], gTransform[4], gTransform[5]) / viewSize);
    vec4 b = readTexture(transformed(p, bTransform[0], bTransform[1], bTransform[2],
                                     bTransform[3], bTransform[4], bTransform[5]) / viewSize);
    gl_FragColor = vec4(push(r.r * r.a, channelOpacity.r), push(g.g * g.a, channelOpacity.g),
                        push(b.b * b.a, channelOpacity.b), texture2D(videoTexture, uv).a);
}
