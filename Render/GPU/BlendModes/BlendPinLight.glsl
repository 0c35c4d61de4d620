float BlendLightenf(float base, float blend) {
    return max(blend, base);
}

float BlendDarkenf(float base, float blend) {
    return min(blend, base);
}

float BlendPinLightf(float base, float blend) {
    return blend < 0.5 ? BlendDarkenf(base, 2.0 * blend) : BlendLightenf(base, 2.0 * (blend - 0.5));
}

vec3 BlendPinLight(vec3 base, vec3 blend) {
    return vec3(BlendPinLightf(base.r, blend.r), BlendPinLightf(base.g, blend.g),
                BlendPinLightf(base.b, blend.b));
}
