// Motion tile, per output pixel (y down from the top): the tile index g, the source position
// through the tile transform, the phase shift of odd columns (or rows) and the mirroring of
// alternate tiles.
uniform sampler2D texture_q1k;
uniform lowp float flip;
uniform highp vec2 origin;
uniform highp vec2 sourceSize;
uniform highp vec2 center;
uniform highp vec2 viewPort;
uniform highp vec2 tileSize;
uniform highp float affine[6];
uniform highp float offsetPhase;
uniform float direction;
uniform float isMirror;

bool odd(float index) { return mod(index, 2.0) != 0.0; }

void main() {
    highp vec2 q = vec2(gl_FragCoord.x, viewPort.y - gl_FragCoord.y);
    highp vec2 e = q - origin - center + tileSize / 2.0;
    vec2 g = floor(sign(e) * (floor(abs(e) / tileSize) + step(e, vec2(0.0))) + 0.5);
    highp vec2 p = q - origin;
    highp vec2 c = vec2(affine[0] * p.x + affine[1] * p.y + affine[2],
                        affine[3] * p.x + affine[4] * p.y + affine[5]);
    c = mod(c, sourceSize) / sourceSize;
    c.y = 1.0 - c.y;
    if (direction > 0.5) {
        if (odd(g.y)) c.x = mod(c.x - offsetPhase + 2.0, 2.0);
        if (isMirror > 0.5) {
            if (odd(g.y)) c.y = 1.0 - c.y;
            if ((!odd(g.x) && mod(c.x, 2.0) > 1.0) || (odd(g.x) && mod(c.x, 2.0) < 1.0)) {
                c.x = 1.0 - mod(c.x, 1.0);
            }
        }
    } else {
        if (odd(g.x)) c.y = c.y + offsetPhase;
        if (isMirror > 0.5) {
            if (odd(g.x)) c.x = 1.0 - c.x;
            if ((!odd(g.y) && mod(c.y, 2.0) > 1.0) || (odd(g.y) && mod(c.y, 2.0) < 1.0)) {
                c.y = 1.0 - mod(c.y, 1.0);
            }
        }
    }
    c = mod(c, 1.0);
    gl_FragColor = texture2D(texture_q1k, vec2(c.x, flip < 0.0 ? 1.0 - c.y : c.y));
}
