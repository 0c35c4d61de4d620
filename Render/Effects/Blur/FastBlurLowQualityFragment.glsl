// The mean of the centre and the BLUR_STEPS taps on either side, rgb only; the alpha is the
// centre's.
varying mediump vec2 textureCoordinate;
varying mediump vec4 blurShiftCoordinates[BLUR_STEPS];
uniform sampler2D inputTexture;

void main() {
    mediump vec4 centre = texture2D(inputTexture, textureCoordinate);
    mediump vec3 sum = centre.rgb;
    for (int i = 0; i < BLUR_STEPS; ++i) {
        sum += texture2D(inputTexture, blurShiftCoordinates[i].xy).rgb;
        sum += texture2D(inputTexture, blurShiftCoordinates[i].zw).rgb;
    }
    gl_FragColor = vec4(sum / float(2 * BLUR_STEPS + 1), centre.a);
}
