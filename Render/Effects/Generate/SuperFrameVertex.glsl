// "ZE_Super_Frame": vertices in layer pixels (origin top left, y downward) are moved to the
// centre of the viewport and projected; the texture coordinate is read through the flip of an
// upside-down picture.
attribute vec3 position;
attribute vec3 input_uv;
uniform vec2 viewPort;
uniform float flip;
uniform mat4 uxform;
varying vec2 uv;

void main() {
    vec2 vertex = vec2(position.x - viewPort.x * 0.5, viewPort.y * 0.5 - position.y);
    uv = vec2(input_uv.x, input_uv.y * sign(flip) + step(flip, 0.0));
    gl_Position = uxform * vec4(vertex, 0.0, 1.0);
}
