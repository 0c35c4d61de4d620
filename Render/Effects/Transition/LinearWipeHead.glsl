// "ZE_Linear_Wipe": what every feather kind shares. Pixels are gl_FragCoord (y up); dist is the
// pixel's distance from the start edge and maxDist the draw's extent across the edge.
varying highp vec2 uv;
uniform sampler2D t0;
uniform float completion;
uniform float angle;
uniform float feather;
uniform float featherSize;
uniform highp vec2 startPoint;
uniform highp vec2 viewSize;
uniform highp vec4 corner;
uniform highp vec4 corner2;

mat2 rotate(float a) {
    float c = cos(a);
    float s = sin(a);
    return mat2(c, -s, s, c);
}

highp float pointToLineLength(highp vec2 P, highp vec2 P0, highp vec2 P1) {
    highp vec2 d = normalize(P1 - P0);
    highp vec2 v = P - P0;
    return abs(v.x * d.y - v.y * d.x);
}

// The band's reach: 0 before the edge, rising to 1 across the feather.
float reach(highp float D, highp float at) {
    return feather == 0.0 ? step(D, at) : smoothstep(D - feather, D, at);
}
