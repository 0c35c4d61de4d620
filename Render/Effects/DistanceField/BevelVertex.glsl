attribute vec4 position;
attribute vec4 input_uv;
uniform vec2 viewSize;
varying vec2 uv;
varying vec2 steps;

void main() {
    gl_Position = vec4(position.xy, 0.0, 1.0);
    uv = input_uv.xy;
    steps = vec2(-1.0 / viewSize.x, -1.0 / viewSize.y);
}
