void main() {
    highp vec2 on = rotate(angle * 0.017453292519943) * vec2(0.0, 1.0);
    highp float maxDist = pointToLineLength(corner.xy, vec2(0.0), on) +
                          pointToLineLength(corner.zw, vec2(0.0), on);
    highp float dist = pointToLineLength(gl_FragCoord.xy, startPoint, startPoint + on);
    gl_FragColor = transition(gl_FragCoord.xy, maxDist, dist);
}
