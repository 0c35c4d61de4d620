// Track matte effect: the full-target quad; "flip" is declared for the common quad interface and
// not read here.
attribute vec2 position;
attribute vec2 inCoords;
uniform lowp float flip;
varying vec2 textureCoords;

void main() {
    gl_Position = vec4(position, 0.0, 1.0);
    textureCoords = inCoords;
}
