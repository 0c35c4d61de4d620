vec3 BlendMultiply(vec3 base, vec3 blend) {
    return base * blend;
}
