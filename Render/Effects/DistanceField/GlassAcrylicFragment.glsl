// Acrylic glass: the blurred, downscaled picture (`blur`; the picture itself in the grain-only
// look, GLASS_NOISE) under grain, brightened or darkened by the luma tint.
uniform sampler2D blur;
uniform float lumaTint;

void main() {
    vec4 colour = flipped(t0, uv, t_flip);
#ifdef GLASS_NOISE
    vec4 glass = colour;
#else
    vec4 glass = texture2D(blur, uv);
#endif
    glass = normalBlend(glass, grain());
    glass.rgb = clamp(glass.rgb * (1.0 + (lumaTint - 0.5) * 1.5), 0.0, 1.0);
    gl_FragColor = glassOutput(colour, glass);
}
