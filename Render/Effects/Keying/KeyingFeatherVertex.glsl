// Preceded by BLUR_COORDINATES (the number of coordinates) and FEATHER_COORDINATES (the
// statements that fill blurCoordinates[1] onward from stepOffset).
attribute vec4 position;
attribute vec4 inCoords;
uniform vec2 texelOffset;
uniform vec2 viewSize;
varying vec2 textureCoords;
varying vec2 blurCoordinates[BLUR_COORDINATES];

void main() {
    gl_Position = vec4(position.xy, 0.0, 1.0);
    vec2 stepOffset = texelOffset / viewSize;
    textureCoords = inCoords.xy;
    blurCoordinates[0] = inCoords.xy;
    FEATHER_COORDINATES
}
