vec3 BlendNormal(vec3 base, vec3 blend) {
    return blend;
}
