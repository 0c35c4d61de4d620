// Reflect and origin passes: positions in layer pixels (top-left origin, y down) centred on the
// box, y up, for the projection; pos is the position as a fraction of the layer's size.
attribute vec2 position;
attribute vec2 input_uv;
uniform highp vec4 box;
uniform highp vec2 sourceSize;
uniform mat4 projection;
uniform lowp float flip;
varying vec2 uv;
varying vec2 pos;

void main() {
    uv = vec2(input_uv.x, input_uv.y * sign(flip) + step(flip, 0.0));
    pos = position / sourceSize;
    gl_Position = projection * vec4(position.x - box.x - box.z * 0.5,
                                    box.w * 0.5 - (position.y - box.y), 0.0, 1.0);
}
