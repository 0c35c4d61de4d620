// A smear along `direction` (texture units for the whole `blur` length): the centre sample and
// up to kMaxSamples jittered samples each way, spread over half the length on either side and
// weighted by 1 - |offset| (the centre by 1). Colour is summed premultiplied and divided by the
// alpha of the samples on the picture, so it keeps its colour up to the border; samples that
// fall off the picture add nothing but still count in the alpha's weight, so the smear fades at
// the picture's border, and a uniform picture keeps its alpha. Samples are read premultiplied
// (PremultipliedFetch.glsl comes in front of this text).
varying highp vec2 textureCoords;
uniform highp vec2 direction;
uniform float blur;

const int kMaxSamples = 16;

float pixelStrength(vec2 p) {
    return (p.x >= 0.0 && p.x < 1.0 && p.y >= 0.0 && p.y < 1.0) ? 1.0 : 0.0;
}

float random(vec2 t, vec2 p) {
    return fract(sin((t.x + 151.7182) * p.x + (t.y + 151.7182) * p.y) * 43758.5453 + 151.7182);
}

void main() {
    vec2 t = textureCoords;
    float stepSize = blur / min(float(kMaxSamples), blur);
    vec4 c0 = premultipliedAt(t) * pixelStrength(t);
    vec4 sum = c0;
    float amount = c0.a;
    float alphaAmount = 1.0;
    for (int k = 0; k < kMaxSamples; ++k) {
        float i = 1.0 + float(k) * stepSize;
        if (i > blur) break;
        float percent = (i + random(t, t + vec2(i)) * stepSize) / blur - 0.5;
        float weight = 1.0 - abs(percent);
        vec2 p = t + direction * percent;
        vec4 s = premultipliedAt(p) * pixelStrength(p);
        sum += s * weight;
        amount += weight * s.a;
        alphaAmount += weight;
    }
    for (int k = 0; k < kMaxSamples; ++k) {
        float i = 1.0 + float(k) * stepSize;
        if (i > blur) break;
        float percent = (i + random(t, t + vec2(i)) * stepSize) / blur - 0.5;
        float weight = 1.0 - abs(percent);
        vec2 p = t - direction * percent;
        vec4 s = premultipliedAt(p) * pixelStrength(p);
        sum += s * weight;
        amount += weight * s.a;
        alphaAmount += weight;
    }
    vec3 rgb = amount > 0.0 ? sum.rgb / amount : vec3(0.0);
    gl_FragColor = vec4(rgb, alphaAmount > 0.0 ? sum.a / alphaAmount : 0.0);
}
