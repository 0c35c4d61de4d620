attribute vec4 position;
attribute vec4 inCoords;
uniform lowp float flip;
varying vec2 textureCoords;

void main() {
    gl_Position = vec4(position.xy, 0.0, 1.0);
    // flip -1 reads a picture stored upside down the right way up.
    textureCoords = vec2(inCoords.x, inCoords.y * sign(flip) + step(flip, 0.0));
}
