// The layer's picture where the mask covers it; the edge factor and opacity scale alpha only
// (pictures between drawing steps hold straight alpha). With OVER_PICTURE it is laid over the
// picture it is drawn into. With CANVAS_COVERAGE the coverage is the masks' combined coverage on
// the coverage canvas (canvasCoverage, defined in front of this text) instead of the mesh's.
varying vec2 vtCoord;
uniform float strokeMult;
uniform vec2 viewPort;
uniform sampler2D ze1_texture;
uniform float flip;
uniform float opacity;

void main() {
#ifdef CANVAS_COVERAGE
    float stroke_mask = canvasCoverage();
#else
    float stroke_mask = min(1.0, (1.0 - abs(vtCoord.x * 2.0 - 1.0)) * strokeMult) * min(1.0, vtCoord.y);
#endif
    vec2 coord = gl_FragCoord.xy / viewPort;
    vec4 color = texture2D(ze1_texture, vec2(coord.x, coord.y * sign(flip) + step(flip, 0.0)));
    vec4 masked = vec4(color.rgb, color.a * stroke_mask * opacity);
#ifdef OVER_PICTURE
    // Laid over the pixel it lands on, read back (straightOver, defined in front of this text).
    gl_FragColor = straightOver(masked, gl_LastFragData[0]);
#else
    gl_FragColor = masked;
#endif
}
