// Corner pin and Bezier warp: positions in layer pixels (top-left origin, y down) plus the
// layer's offset in the grown texture (y negated), centred for the projection. The texture
// coordinate is projective (s, t, q) with an alpha value in w; flip -1 mirrors it vertically as
// q - t, which reads a picture stored upside down the right way up.
attribute vec2 position;
attribute vec4 inCoords;
uniform highp vec2 viewPort;
uniform vec2 offset;
uniform mat4 projection;
uniform lowp float flip;
varying vec4 textureCoords;

void main() {
    vec2 vertex = vec2(position.x - viewPort.x * 0.5 + offset.x,
                       viewPort.y * 0.5 - position.y + offset.y);
    gl_Position = projection * vec4(vertex, 0.0, 1.0);
    textureCoords = vec4(inCoords.x, inCoords.y * sign(flip) + step(flip, 0.0) * inCoords.z,
                         inCoords.z, inCoords.w);
}
