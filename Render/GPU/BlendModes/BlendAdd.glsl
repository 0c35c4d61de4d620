vec3 BlendAdd(vec3 base, vec3 blend) {
    return base + blend;
}
