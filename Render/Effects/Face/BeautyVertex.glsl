attribute vec4 position;
attribute vec4 inCoords;
varying highp vec2 textureCoordinate;

void main() {
    gl_Position = vec4(position.xy, 0.0, 1.0);
    textureCoordinate = inCoords.xy;
}
