// The mean of the centre and the BLUR_STEPS taps on either side, each tap's colour weighted by
// its alpha (the picture holds straight colour); the alpha is the centre's.
varying mediump vec2 textureCoordinate;
varying mediump vec4 blurShiftCoordinates[BLUR_STEPS];
uniform sampler2D inputTexture;

void main() {
    mediump vec4 centre = texture2D(inputTexture, textureCoordinate);
    mediump vec4 sum = vec4(centre.rgb * centre.a, centre.a);
    for (int i = 0; i < BLUR_STEPS; ++i) {
        mediump vec4 a = texture2D(inputTexture, blurShiftCoordinates[i].xy);
        mediump vec4 b = texture2D(inputTexture, blurShiftCoordinates[i].zw);
        sum += vec4(a.rgb * a.a, a.a) + vec4(b.rgb * b.a, b.a);
    }
    gl_FragColor = vec4(sum.a > 0.0 ? sum.rgb / sum.a : centre.rgb, centre.a);
}
