// The amount A (map after gamma and inversion, mid grey = 0 when reflected) turns, translates
// and scales the sampling position about the centre; red and blue are sampled with A moved by
// the aberration.
vec4 displaced(float t, highp vec2 P, float amount) {
    float theta = displaceRotation * t;
    highp vec2 sigma = vec2(1.0) - (displaceScale - vec2(1.0)) * t;
    highp vec2 position = sigma * rotated(P, theta) - displaceOffset * t * viewPort;
    highp vec2 u = position / viewPort + displaceCenter;
    highp vec2 cell = floor(u);
    if (edgeType == 1) {
        u = u - cell;
    } else if (edgeType == 2) {
        highp vec2 f = u - cell;
        u = mix(f, 1.0 - f, mod(cell, 2.0));
    }
    vec4 colour = texture2D(videoTexture, vec2(u.x, v_flip < 0.0 ? u.y : 1.0 - u.y));
    float inside = 1.0;
    if (edgeType == 0) {
        inside = u.x >= 0.0 && u.x < 1.0 && u.y >= 0.0 && u.y < 1.0 ? 1.0 : 0.0;
    }
    colour.a = (colour.a + displaceAlpha * amount) * inside;
    return colour;
}

void main() {
    highp vec2 p = vec2(uv.x, 1.0 - uv.y);
    float m = mapValue(p);
    m = m > 0.0 ? pow(m, mapGamma) : 0.0;
    if (invertMap > 0.5) m = 1.0 - m;
    if (showMap > 0.5) {
        gl_FragColor = vec4(m, m, m, 1.0);
        return;
    }
    float amount = reflectAmount > 0.5 ? (m - 0.5) * 2.0 : m;
    highp vec2 P = (p - displaceCenter) * viewPort;
    vec4 middle = displaced(amount, P, amount);
    float red = displaced(amount - chromaticAberration, P, amount).r;
    float blue = displaced(amount + chromaticAberration, P, amount).b;
    gl_FragColor = vec4(red, middle.g, blue, middle.a);
}
