// The flip vertex stage with the flip uniform at low precision (rotate and divide-alpha passes).
attribute vec2 position;
attribute vec2 inCoords;
uniform lowp float flip;
varying vec2 textureCoords;

void main() {
    gl_Position = vec4(position, 0.0, 1.0);
    textureCoords = vec2(inCoords.x, inCoords.y * sign(flip) + step(flip, 0.0));
}
