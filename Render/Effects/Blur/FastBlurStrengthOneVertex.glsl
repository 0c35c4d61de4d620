// One direction of the fast blur's strength-one iteration: nine taps at 0, +-1, +-3, +-9 and
// +-27 steps of `amount` x 5 texels of `resolution`, read from the lower-left `inputScale` part
// of the source (where the previous iteration left its picture), clamped to that part.
attribute vec4 position;
attribute vec4 input_uv;
uniform vec2 resolution;
uniform vec2 direction;
uniform float amount;
uniform lowp float flip;
uniform float inputScale;
varying vec2 vTexCoord;
varying vec4 vTexCoords[4];

void main() {
    gl_Position = vec4(position.xy, 0.0, 1.0);
    vec2 one = vec2(inputScale);
    if (inputScale < 1.0) one -= 1.0 / resolution;
    vec2 coords = vec2(input_uv.x, input_uv.y * sign(flip) + step(flip, 0.0));
    vTexCoord = clamp(coords * inputScale, vec2(0.0), one);
    vec2 stepOffset = direction * (inputScale * amount * 5.0 / resolution);
    vTexCoords[0] = vec4(clamp(vTexCoord + stepOffset, vec2(0.0), one),
                         clamp(vTexCoord - stepOffset, vec2(0.0), one));
    vTexCoords[1] = vec4(clamp(vTexCoord + stepOffset * 3.0, vec2(0.0), one),
                         clamp(vTexCoord - stepOffset * 3.0, vec2(0.0), one));
    vTexCoords[2] = vec4(clamp(vTexCoord + stepOffset * 9.0, vec2(0.0), one),
                         clamp(vTexCoord - stepOffset * 9.0, vec2(0.0), one));
    vTexCoords[3] = vec4(clamp(vTexCoord + stepOffset * 27.0, vec2(0.0), one),
                         clamp(vTexCoord - stepOffset * 27.0, vec2(0.0), one));
}
