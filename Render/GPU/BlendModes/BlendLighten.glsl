float BlendLightenf(float base, float blend) {
    return max(blend, base);
}

vec3 BlendLighten(vec3 base, vec3 blend) {
    return vec3(BlendLightenf(base.r, blend.r), BlendLightenf(base.g, blend.g),
                BlendLightenf(base.b, blend.b));
}
