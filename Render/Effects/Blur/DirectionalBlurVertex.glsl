// The directional blur's quad: the tree's unit quad stretched over `quadRect` (clip space, left,
// bottom, right, top) with texture coordinates running over `texRect` (u and v at those edges),
// so that the input picture, enlarged by the smear's reach on every side, lands where the
// layer's growth put it. The coordinate is read through `flip`.
attribute vec4 position;
attribute vec4 inCoords;
uniform vec4 quadRect;
uniform vec4 texRect;
uniform lowp float flip;
varying vec2 textureCoords;

void main() {
    gl_Position = vec4(mix(quadRect.xy, quadRect.zw, inCoords.xy), 0.0, 1.0);
    vec2 t = mix(texRect.xy, texRect.zw, inCoords.xy);
    textureCoords = vec2(t.x, t.y * sign(flip) + step(flip, 0.0));
}
