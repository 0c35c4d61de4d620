// The low-quality fast blur's taps: BLUR_STEPS (defined in front of this text) on each side of
// the centre, (texelWidthOffset, texelHeightOffset) apart.
attribute vec4 position;
attribute vec4 inCoords;
uniform highp float texelWidthOffset;
uniform highp float texelHeightOffset;
uniform lowp float flip;
varying vec2 textureCoordinate;
varying vec4 blurShiftCoordinates[BLUR_STEPS];

void main() {
    gl_Position = vec4(position.xy, 0.0, 1.0);
    textureCoordinate = vec2(inCoords.x, inCoords.y * sign(flip) + step(flip, 0.0));
    vec2 d = vec2(texelWidthOffset, texelHeightOffset);
    for (int i = 0; i < BLUR_STEPS; ++i) {
        vec2 shift = float(i + 1) * d;
        blurShiftCoordinates[i] = vec4(textureCoordinate - shift, textureCoordinate + shift);
    }
}
