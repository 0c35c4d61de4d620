float BlendScreenf(float base, float blend) {
    return 1.0 - ((1.0 - base) * (1.0 - blend));
}

vec3 BlendScreen(vec3 base, vec3 blend) {
    return vec3(BlendScreenf(base.r, blend.r), BlendScreenf(base.g, blend.g),
                BlendScreenf(base.b, blend.b));
}
