float BlendHardMixf(float base, float blend) {
    return BlendVividLightf(base, blend) < 0.5 ? 0.0 : 1.0;
}

vec3 BlendHardMix(vec3 base, vec3 blend) {
    return vec3(BlendHardMixf(base.r, blend.r), BlendHardMixf(base.g, blend.g),
                BlendHardMixf(base.b, blend.b));
}
