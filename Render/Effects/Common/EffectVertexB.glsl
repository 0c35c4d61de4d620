attribute vec4 position;
attribute vec4 input_uv;
uniform lowp float flip;
varying vec2 uv;

void main() {
    gl_Position = vec4(position.xy, 0.0, 1.0);
    // flip -1 reads a picture stored upside down the right way up.
    uv = vec2(input_uv.x, input_uv.y * sign(flip) + step(flip, 0.0));
}
