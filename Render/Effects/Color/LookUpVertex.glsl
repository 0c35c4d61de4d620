attribute vec4 position;
attribute vec4 inCoords;
uniform lowp float flip_previous;
varying vec2 textureCoords;

void main() {
    gl_Position = vec4(position.xy, 0.0, 1.0);
    textureCoords = vec2(inCoords.x, inCoords.y * sign(flip_previous) + step(flip_previous, 0.0));
}
