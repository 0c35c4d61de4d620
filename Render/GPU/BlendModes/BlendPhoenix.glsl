float BlendPhoenixf(float base, float blend) {
    return min(base, blend) - max(base, blend) + 1.0;
}

vec3 BlendPhoenix(vec3 base, vec3 blend) {
    return vec3(BlendPhoenixf(base.r, blend.r), BlendPhoenixf(base.g, blend.g),
                BlendPhoenixf(base.b, blend.b));
}
