attribute vec4 position;
attribute vec4 inCoords;
uniform lowp float inputFlip;
varying highp vec2 textureCoordinate;

void main() {
    gl_Position = vec4(position.xy, 0.0, 1.0);
    textureCoordinate = vec2(inCoords.x, inCoords.y * sign(inputFlip) + step(inputFlip, 0.0));
}
