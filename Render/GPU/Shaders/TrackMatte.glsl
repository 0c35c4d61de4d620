// A track matte read at the fragment's place, for the layer compositor and for shape paints laid
// straight into a composition's picture. MATTE_TYPE (1 alpha, 2 inverted alpha, 3 luma,
// 4 inverted luma) is defined in front of this text; trackMatte() gives what the matte leaves of
// the fragment's alpha.
#if MATTE_TYPE != 0
uniform sampler2D matteTexture;
// dot(matteMapX / Y, (gl_FragCoord.xy, 1)): the fragment's place on the matte, 0..1 inside it,
// before the matte picture's flip.
uniform vec3 matteMapX;
uniform vec3 matteMapY;
uniform lowp float matteAlpha;
uniform lowp float flip_matte;
// The part of the matte picture that holds the matte, in its texture coordinates (lower left xy,
// upper right zw): outside it the matte is transparent, whatever the picture holds there.
uniform vec4 matteBox;

float trackMatte() {
    vec3 fragment = vec3(gl_FragCoord.xy, 1.0);
    vec2 mc = vec2(dot(matteMapX, fragment), dot(matteMapY, fragment));
    vec2 inUnit = step(0.0, mc) * (1.0 - step(1.0, mc));
    // 1 - y for a flip of -1, y for 1.
    mc.y = mc.y * sign(flip_matte) + step(flip_matte, 0.0);
    vec2 inBox = step(matteBox.xy, mc) * (1.0 - step(matteBox.zw, mc));
    vec4 matte = texture2D(matteTexture, mc) * (inUnit.x * inUnit.y * inBox.x * inBox.y);
#if MATTE_TYPE == 1
    return matte.a * matteAlpha;
#elif MATTE_TYPE == 2
    return 1.0 - matte.a * matteAlpha;
#elif MATTE_TYPE == 3
    return dot(matte.rgb, vec3(0.299, 0.587, 0.114)) * matte.a * matteAlpha;
#else
    return 1.0 - dot(matte.rgb, vec3(0.299, 0.587, 0.114)) * matte.a * matteAlpha;
#endif
}
#endif
