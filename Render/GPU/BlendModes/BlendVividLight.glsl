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

vec3 BlendVividLight(vec3 base, vec3 blend) {
    return vec3(BlendVividLightf(base.r, blend.r), BlendVividLightf(base.g, blend.g),
                BlendVividLightf(base.b, blend.b));
}
