attribute vec3 position;
attribute vec2 input_uv;
uniform mat4 mvp;
varying vec2 uv;

void main() {
    uv = vec2(input_uv.x, 1.0 - input_uv.y);
    gl_Position = mvp * vec4(position, 1.0);
}
