// The dynamic frame's vertices in layer pixels of the grown size `viewPort` (origin top left, y
// downwards), placed by the orthographic `uxform`; the texture coordinate is read through `flip`.
attribute vec3 position;
attribute vec3 input_uv;
uniform vec2 viewPort;
uniform mat4 uxform;
uniform lowp float flip;
varying vec2 uv;

void main() {
    vec2 vertex = vec2(position.x - viewPort.x * 0.5, viewPort.y * 0.5 - position.y);
    uv = vec2(input_uv.x, input_uv.y * sign(flip) + step(flip, 0.0));
    gl_Position = uxform * vec4(vertex, 0.0, 1.0);
}
