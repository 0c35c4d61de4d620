vec3 BlendHue(vec3 base, vec3 blend) {
    vec3 baseHSL = RGBToHSL(base);
    vec3 blendHSL = RGBToHSL(blend);
    // A grey or black blend colour keeps the base's luminance as a grey.
    return HSLToRGB(vec3(blendHSL.x, baseHSL.y * sign(blendHSL.y) * sign(blendHSL.z), baseHSL.z));
}
