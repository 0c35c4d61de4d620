float BlendColorBurnf(float base, float blend) {
    return (blend == 0.0) ? blend : max((1.0 - ((1.0 - base) / blend)), 0.0);
}

vec3 BlendColorBurn(vec3 base, vec3 blend) {
    return vec3(BlendColorBurnf(base.r, blend.r), BlendColorBurnf(base.g, blend.g),
                BlendColorBurnf(base.b, blend.b));
}
