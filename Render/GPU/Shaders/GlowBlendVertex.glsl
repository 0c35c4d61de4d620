attribute vec2 position;
attribute vec2 input_uv;
uniform float flip;
varying vec2 uv;

void main() {
    uv = vec2(input_uv.x, input_uv.y * sign(flip) + step(flip, 0.0));
    gl_Position = vec4(position, 0.0, 1.0);
}
