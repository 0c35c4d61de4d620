attribute vec4 position;
attribute vec4 input_uv;
varying vec2 TexCoord;

// The texture coordinate as the quad gives it: the fragment stage applies flip itself.
void main() {
    gl_Position = vec4(position.xy, 0.0, 1.0);
    TexCoord = input_uv.xy;
}
