float BlendDarkenf(float base, float blend) {
    return min(blend, base);
}

vec3 BlendDarken(vec3 base, vec3 blend) {
    return vec3(BlendDarkenf(base.r, blend.r), BlendDarkenf(base.g, blend.g),
                BlendDarkenf(base.b, blend.b));
}
