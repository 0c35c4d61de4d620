float BlendColorDodgef(float base, float blend) {
    return (blend == 1.0) ? blend : min(base / (1.0 - blend), 1.0);
}

vec3 BlendColorDodge(vec3 base, vec3 blend) {
    return vec3(BlendColorDodgef(base.r, blend.r), BlendColorDodgef(base.g, blend.g),
                BlendColorDodgef(base.b, blend.b));
}
