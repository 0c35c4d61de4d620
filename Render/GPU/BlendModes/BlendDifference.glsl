vec3 BlendDifference(vec3 base, vec3 blend) {
    return abs(base - blend);
}
