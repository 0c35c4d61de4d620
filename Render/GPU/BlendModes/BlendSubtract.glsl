vec3 BlendSubtract(vec3 base, vec3 blend) {
    return max(base - blend, vec3(0.0));
}
