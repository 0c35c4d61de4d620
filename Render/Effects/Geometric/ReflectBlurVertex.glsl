// The blur passes over the whole box: pos in clip coordinates (-1..1), uv as stored.
attribute vec2 position;
attribute vec2 input_uv;
varying vec2 uv;
varying vec2 pos;

void main() {
    gl_Position = vec4(position, 0.0, 1.0);
    uv = input_uv.xy;
    pos = position;
}
