// Mask mesh vertices in layer pixels. The fringe strip carries (u, v) across its band; the fill
// (anti = 1) uses the constant (0.5, 1.0), whose edge factor is 1. With the mask group's
// projection, layer pixel (0, 0) lands on the top-left and the content size on the bottom-right.
attribute vec2 atPos;
attribute vec2 atCoord;
uniform mat4 umvp;
uniform lowp float anti;
varying vec2 vtCoord;

void main() {
    vtCoord = mix(atCoord, vec2(0.5, 1.0), step(0.5, anti));
    vec4 position = umvp * vec4(atPos.x, atPos.y, 0.0, 1.0);
    position.x = position.x - 1.0;
    position.y = 1.0 - position.y;
    gl_Position = position;
}
