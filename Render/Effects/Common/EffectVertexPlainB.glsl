attribute vec4 position;
attribute vec4 input_uv;
varying vec2 uv0;

// The texture coordinate as it stands: the fragment stage applies its flip uniform to its own
// reads.
void main() {
    gl_Position = vec4(position.xy, 0.0, 1.0);
    uv0 = input_uv.xy;
}
