attribute vec2 position;
attribute vec2 input_uv;
varying vec2 uv;

void main() {
    uv = input_uv;
    gl_Position = vec4(position, 0.0, 1.0);
}
