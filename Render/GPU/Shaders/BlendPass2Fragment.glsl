// As the 2D blend pass, but the output alpha is the picture's own alpha (asFinal 0) or the
// alpha with opacity (asFinal 1), not the combined alpha: the opacity of a picture that is not
// final is applied by a later step.
varying vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform float alpha;
uniform float asFinal;
#ifdef BLEND_WITH_BACKGROUND
varying vec4 location;
uniform sampler2D previousTexture;
uniform float flip_previous;
#endif

void main() {
    vec4 S = texture2D(texture_q1k, textureCoords);
    float s0 = S.a;
    S.a *= alpha;
#ifdef BLEND_WITH_BACKGROUND
    vec2 screen = location.xy / location.w / 2.0 + 0.5;
    screen.y = screen.y * sign(flip_previous) + step(flip_previous, 0.0);
    vec4 B = texture2D(previousTexture, screen);
    if (S.a == 0.0) {
        gl_FragColor = S;
    } else {
        float fragAlpha = S.a + B.a * (1.0 - S.a);
        vec3 color = (1.0 - S.a / fragAlpha) * B.rgb +
                     S.a / fragAlpha * ((1.0 - B.a) * S.rgb + B.a * BLEND_FUNCTION(B.rgb, S.rgb));
        gl_FragColor = vec4(color, mix(s0, S.a, asFinal));
    }
#else
    gl_FragColor = S;
#endif
}
