// Zoom: samples on the line from the pixel toward the centre (type 3: both ways), the smear as
// long as amount / 200 (type 3: |amount| / 400) of the distance; type 2 fades along it.
void main() {
    highp vec2 pos = start(textureCoords);
#if RADIAL_TYPE == 3
    float strength = abs(blur) / 400.0;
#else
    float strength = blur / 200.0;
#endif
    highp vec2 dir = pos - center;
    float len = length(dir) * abs(strength);
    float stepSize = sampleStep(len);
    for (int k = 0; k < kMaxSamples; ++k) {
        float i = 1.0 + float(k) * stepSize;
        if (i > len) break;
        float percent = i / len;
        float weight = 1.0;
#if RADIAL_TYPE == 2
        weight = 1.0 - percent;
#endif
        accumulate(readPixel(pos - percent * dir * strength), weight);
#if RADIAL_TYPE == 3
        accumulate(readPixel(pos + percent * dir * strength), weight);
#endif
    }
    gl_FragColor = result();
}
