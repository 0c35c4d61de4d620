vec3 BlendAverage(vec3 base, vec3 blend) {
    return (base + blend) / 2.0;
}
