float BlendColorDodgef(float base, float blend) {
    return (blend == 1.0) ? blend : min(base / (1.0 - blend), 1.0);
}

float BlendColorBurnf(float base, float blend) {
    return (blend == 0.0) ? blend : max((1.0 - ((1.0 - base) / blend)), 0.0);
}

float BlendVividLightf(float base, float blend) {
    return blend < 0.5 ? BlendColorBurnf(base, 2.0 * blend)
                       : BlendColorDodgef(base, 2.0 * (blend - 0.5));
}

float BlendHardMixf(float base, float blend) {
    return BlendVividLightf(base, blend) < 0.5 ? 0.0 : 1.0;
}

vec3 BlendHardMix(vec3 base, vec3 blend) {
    return vec3(BlendHardMixf(base.r, blend.r), BlendHardMixf(base.g, blend.g),
                BlendHardMixf(base.b, blend.b));
}
