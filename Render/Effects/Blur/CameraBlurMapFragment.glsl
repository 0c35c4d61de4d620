// The lens blur's blur map: a grey picture whose brightness says how strongly each pixel is
// blurred. MAP_SHAPE (defined in front of this text) names the shape, evaluated at the pixel
// (y downwards) moved into the shape's own frame by `transform`: linearGradient2 (0 above the
// middle, 1 below), linearGradient3 (bands 1, 0, 1), circleColor (an ellipse, 1 inside),
// squareColor (a rectangle, 1 inside), each with a soft edge of `feather` pixels, or
// customLayer (luma times alpha of `videoTexture`).
varying highp vec2 uv;
uniform sampler2D videoTexture;
uniform highp vec2 texSize;
uniform highp vec2 viewPort;
uniform highp vec2 center;
uniform highp vec2 scale;
uniform float feather;
uniform highp vec2 linearPoint1;
uniform highp vec2 linearPoint2;
uniform highp mat3 transform;

const vec3 lumaWeight = vec3(0.2125, 0.7154, 0.0721);

float flatColor(highp vec2 pos) {
    return 1.0;
}

float gradientPosition(highp vec2 pos) {
    highp vec2 r = linearPoint1 - linearPoint2;
    float rl = length(r);
    return dot(linearPoint1 - pos, r) / rl / rl;
}

float gradientEdge() {
    return feather / scale.y / length(linearPoint1 - linearPoint2);
}

float linearGradient2(highp vec2 pos) {
    float e = gradientEdge();
    return smoothstep(0.5 - e, 0.5 + e, gradientPosition(pos));
}

float linearGradient3(highp vec2 pos) {
    float q = gradientPosition(pos);
    float e = gradientEdge();
    float c = 1.0;
    c = mix(c, 0.0, smoothstep(1.0 / 3.0 - e, 1.0 / 3.0 + e, q));
    c = mix(c, 1.0, smoothstep(2.0 / 3.0 - e, 2.0 / 3.0 + e, q));
    return c;
}

// Signed distance from p to the ellipse of semi-axes a and b (four Newton steps).
float ellipseDistance(highp vec2 p, float a, float b) {
    float x = abs(p.x);
    float y = abs(p.y);
    float A = a * a;
    float B = b * b;
    float bb = A + B - x * x - y * y;
    float cc = A * B - x * x * B - y * y * A;
    float t = 0.5 * (bb + sqrt(max(bb * bb - 4.0 * cc, 0.0)));
    float x2 = A * (A - t) / (A - B);
    t = sqrt(max(x2, 0.0)) * (1.0 - B / A);
    for (int i = 0; i < 4; ++i) {
        float f = t * t * y * y * B + (x - t) * (x - t) * (t * t * A - (A - B) * (A - B));
        float df = 2.0 * (t * (y * y * B + (x - t) * (x - t) * A) - t * t * (x - t) * A +
                          (x - t) * (A - B) * (A - B));
        if (df != 0.0) t = t - f / df;
    }
    float dx = sqrt(max(1.0 - t * t / (A - B), 0.0)) * b;
    return sqrt((x - t) * (x - t) + y * y) - dx;
}

float circleColor(highp vec2 pos) {
    highp vec2 p = pos - linearPoint1;
    float r = linearPoint2.x;
    float d = abs(scale.x - scale.y) <= 0.01 ? length(p) - r * scale.x
                                              : ellipseDistance(p, r * scale.x, r * scale.y);
    return smoothstep(-feather, feather, -d) * sign(abs(scale.x * scale.y));
}

float squareColor(highp vec2 pos) {
    float across = 1.0 - smoothstep(linearPoint2.x - feather / scale.x,
                                    linearPoint2.x + feather / scale.x, abs(pos.x - linearPoint1.x));
    float down = 1.0 - smoothstep(linearPoint2.y - feather / scale.y,
                                  linearPoint2.y + feather / scale.y, abs(pos.y - linearPoint1.y));
    return across * down * sign(abs(scale.x * scale.y));
}

float customLayer(highp vec2 pos) {
    vec4 c = texture2D(videoTexture, uv);
    return dot(c.rgb, lumaWeight) * c.a;
}

void main() {
    highp vec2 texCoords = vec2(uv.x, 1.0 - uv.y) * texSize;
    float result = MAP_SHAPE((transform * vec3(texCoords, 1.0)).xy);
    gl_FragColor = vec4(vec3(result), 1.0);
}
