// Track matte effect: the input keeps its colour and has its alpha multiplied by a value of the
// matte picture at the same texture coordinate. MATTE_TYPE is defined in front of this text:
// 0 luma, 1 inverted luma, 2 alpha, 3 inverted alpha, anything else no matte. Luma uses the
// Rec. 601 weights and is taken over the matte's own coverage (L x a).
varying vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform sampler2D matteTexture;
uniform lowp float flip_t;
uniform lowp float flip_m;

void main() {
    vec4 matteColor = texture2D(matteTexture,
                                vec2(textureCoords.x, textureCoords.y * sign(flip_m) + step(flip_m, 0.0)));
    float luma = dot(matteColor.rgb, vec3(0.299, 0.587, 0.114));
#if MATTE_TYPE == 0
    float alpha_s = luma * matteColor.a;
#elif MATTE_TYPE == 1
    float alpha_s = 1.0 - luma * matteColor.a;
#elif MATTE_TYPE == 2
    float alpha_s = matteColor.a;
#elif MATTE_TYPE == 3
    float alpha_s = 1.0 - matteColor.a;
#else
    float alpha_s = 1.0;
#endif
    vec4 color = texture2D(texture_q1k,
                           vec2(textureCoords.x, textureCoords.y * sign(flip_t) + step(flip_t, 0.0)));
    gl_FragColor = vec4(color.rgb, color.a * alpha_s);
}
