vec3 BlendLuminosity(vec3 base, vec3 blend) {
    vec3 baseHSL = RGBToHSL(base);
    return HSLToRGB(vec3(baseHSL.x, baseHSL.y, RGBToHSL(blend).z));
}
