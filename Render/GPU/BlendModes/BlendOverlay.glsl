float BlendOverlayf(float base, float blend) {
    return base < 0.5 ? (2.0 * base * blend) : (1.0 - 2.0 * (1.0 - base) * (1.0 - blend));
}

vec3 BlendOverlay(vec3 base, vec3 blend) {
    return vec3(BlendOverlayf(base.r, blend.r), BlendOverlayf(base.g, blend.g),
                BlendOverlayf(base.b, blend.b));
}
