// Black with the mask coverage as alpha (with CANVAS_COVERAGE, the coverage canvas's).
varying vec2 vtCoord;
uniform float strokeMult;

void main() {
#ifdef CANVAS_COVERAGE
    float stroke_mask = canvasCoverage();
#else
    float stroke_mask = min(1.0, (1.0 - abs(vtCoord.x * 2.0 - 1.0)) * strokeMult) * min(1.0, vtCoord.y);
#endif
    gl_FragColor = vec4(0.0, 0.0, 0.0, stroke_mask);
}
