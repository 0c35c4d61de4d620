vec3 BlendVividLight(vec3 base, vec3 blend) {
    return vec3(BlendVividLightf(base.r, blend.r), BlendVividLightf(base.g, blend.g),
                BlendVividLightf(base.b, blend.b));
}
