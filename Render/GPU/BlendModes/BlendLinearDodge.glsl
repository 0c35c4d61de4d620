vec3 BlendLinearDodge(vec3 base, vec3 blend) {
    return min(base + blend, vec3(1.0));
}
