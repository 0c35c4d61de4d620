float BlendSoftLightf(float base, float blend) {
    return (blend < 0.5) ? (2.0 * base * blend + base * base * (1.0 - 2.0 * blend))
                         : (sqrt(base) * (2.0 * blend - 1.0) + 2.0 * base * (1.0 - blend));
}

vec3 BlendSoftLight(vec3 base, vec3 blend) {
    return vec3(BlendSoftLightf(base.r, blend.r), BlendSoftLightf(base.g, blend.g),
                BlendSoftLightf(base.b, blend.b));
}
