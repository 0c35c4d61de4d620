vec3 BlendExclusion(vec3 base, vec3 blend) {
    return base + blend - 2.0 * base * blend;
}
