// Spin: samples on the circle around the centre through the pixel, turned back by up to amount x
// 2 degrees (type 6: amount degrees both ways); type 7 fades along the arc.
void main() {
    highp vec2 pos = start(textureCoords);
#if RADIAL_TYPE == 6
    float radial = blur * degreesToRadiansFactor;
#else
    float radial = blur * 2.0 * degreesToRadiansFactor;
#endif
    float curveLength = abs(distance(pos, center) * radial);
    float stepSize = sampleStep(curveLength);
    for (int k = 0; k < kMaxSamples; ++k) {
        float i = 1.0 + float(k) * stepSize;
#if RADIAL_TYPE == 6
        if (i > curveLength) break;
#else
        if (i >= curveLength) break;
#endif
        float percent = i / curveLength;
        float weight = 1.0;
#if RADIAL_TYPE == 7
        weight = 1.0 - percent;
#endif
#if RADIAL_TYPE == 6
        accumulate(readPixel(center + rotate2d(pos - center, radial * percent)), weight);
#endif
        accumulate(readPixel(center + rotate2d(pos - center, -radial * percent)), weight);
    }
    gl_FragColor = result();
}
