// "ADBE Linear Wipe": pixels the edge has passed become transparent, with a smooth band of width
// emergence behind the edge; pos is y down from the top left.
varying highp vec2 uv;
uniform sampler2D currTexture;
uniform float completion;
uniform float wipeAngle;
uniform float emergence;
uniform highp vec2 startPoint;
uniform highp vec2 viewSize;
uniform highp vec4 corner;
uniform highp vec4 corner2;

mat2 Rotate(float theta) {
    float c = cos(theta);
    float s = sin(theta);
    return mat2(c, -s, s, c);
}

// The distance from P to the line through P0 and P1.
highp float pointToLineLength(highp vec2 P, highp vec2 P0, highp vec2 P1) {
    highp vec2 d = normalize(P1 - P0);
    highp vec2 v = P - P0;
    return abs(v.x * d.y - v.y * d.x);
}

void main() {
    highp vec2 pos = vec2(gl_FragCoord.x, viewSize.y - gl_FragCoord.y);
    highp vec2 on = Rotate(radians(270.0 - wipeAngle)) * vec2(0.0, 1.0);
    highp float maxDist = pointToLineLength(corner.xy, vec2(0.0), on) +
                          pointToLineLength(corner.zw, vec2(0.0), on);
    highp float dist = pointToLineLength(pos, startPoint, startPoint + on);
    highp float D = (maxDist + emergence) * completion;
    float o = emergence == 0.0 ? step(D, dist) : smoothstep(D - emergence, D, dist);
    vec4 c = texture2D(currTexture, uv);
    gl_FragColor = vec4(c.rgb, mix(0.0, c.a, o));
}
