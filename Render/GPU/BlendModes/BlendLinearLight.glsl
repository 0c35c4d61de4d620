float BlendLinearBurnf(float base, float blend) {
    return max(base + blend - 1.0, 0.0);
}

float BlendLinearDodgef(float base, float blend) {
    return min(base + blend, 1.0);
}

float BlendLinearLightf(float base, float blend) {
    return blend < 0.5 ? BlendLinearBurnf(base, 2.0 * blend)
                       : BlendLinearDodgef(base, 2.0 * (blend - 0.5));
}

vec3 BlendLinearLight(vec3 base, vec3 blend) {
    return vec3(BlendLinearLightf(base.r, blend.r), BlendLinearLightf(base.g, blend.g),
                BlendLinearLightf(base.b, blend.b));
}
