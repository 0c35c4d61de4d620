// Simple tile: the output position in pixels (y down) back through the placement to the tiled
// layer's pixels, then repeated (tileMode 1) or mirrored on every odd tile (2), on both axes.
varying highp vec2 uv;
uniform sampler2D source;
uniform float flip;
uniform highp vec2 viewPort;
uniform highp vec2 sourceSize;
uniform float tileMode;
uniform highp float affine[6];

void main() {
    highp vec2 p = vec2(uv.x, 1.0 - uv.y) * viewPort;
    highp vec2 q = vec2(affine[0] * p.x + affine[1] * p.y + affine[2],
                        affine[3] * p.x + affine[4] * p.y + affine[5]);
    highp vec2 u = q / sourceSize;
    highp vec2 g = floor(u);
    highp vec2 f = u - g;
    highp vec2 coordinate = mix(f, 1.0 - f, mod(g, tileMode));
    gl_FragColor = texture2D(source, vec2(coordinate.x,
                                          flip < 0.0 ? coordinate.y : 1.0 - coordinate.y));
}
