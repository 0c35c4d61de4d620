vec3 BlendSaturation(vec3 base, vec3 blend) {
    vec3 baseHSL = RGBToHSL(base);
    return HSLToRGB(vec3(baseHSL.x, RGBToHSL(blend).y, baseHSL.z));
}
