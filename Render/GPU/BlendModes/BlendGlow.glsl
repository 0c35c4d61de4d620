float BlendReflectf(float base, float blend) {
    return (blend == 1.0) ? blend : min(base * base / (1.0 - blend), 1.0);
}

vec3 BlendReflect(vec3 base, vec3 blend) {
    return vec3(BlendReflectf(base.r, blend.r), BlendReflectf(base.g, blend.g),
                BlendReflectf(base.b, blend.b));
}

vec3 BlendGlow(vec3 base, vec3 blend) {
    return BlendReflect(blend, base);
}
