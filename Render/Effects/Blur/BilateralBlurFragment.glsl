// An edge-preserving blur: each output pixel is the mean of a (2 kSize + 1)^2 window of texels
// (`viewSize` pixels), weighted by a spatial Gaussian (`kernel`, filled by fillKernel) times a
// range Gaussian of the colour difference from the centre (exp(-|d|^2 / (2 BSIGMA^2)) once
// scaled by BZ), each texel's colour weighted by its alpha as well (the picture holds straight
// colour). Defined in front of this text: kSize, BSIGMA and BZ; after it: fillKernel. The alpha
// is the centre's.
varying highp vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform int blurSize;
uniform highp vec2 viewSize;

float kernel[2 * kSize + 1];
void fillKernel();

float normpdf3(vec3 v, float sigma) {
    return 0.39894 * exp(-0.5 * dot(v, v) / (sigma * sigma)) / sigma;
}

void main() {
    fillKernel();
    vec4 centre = texture2D(texture_q1k, textureCoords);
    vec3 result = vec3(0.0);
    float z = 0.0;
    for (int i = -kSize; i <= kSize; ++i) {
        for (int j = -kSize; j <= kSize; ++j) {
            vec4 cc = texture2D(texture_q1k,
                                (textureCoords * viewSize + vec2(float(i), float(j))) / viewSize);
            float factor = normpdf3(cc.rgb - centre.rgb, BSIGMA) * BZ * kernel[kSize + j] *
                           kernel[kSize + i] * cc.a;
            z += factor;
            result += factor * cc.rgb;
        }
    }
    gl_FragColor = vec4(z > 0.0 ? result / z : centre.rgb, centre.a);
}
