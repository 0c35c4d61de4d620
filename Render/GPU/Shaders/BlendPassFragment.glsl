// The picture S (opacity applied) over the background B by the blend function of the program's
// mode, straight colour in and out:
//   alpha = S.a + B.a (1 - S.a)
//   rgb = (1 - S.a / alpha) B.rgb + S.a / alpha ((1 - B.a) S.rgb + B.a Blend(B.rgb, S.rgb))
varying vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform float alpha;
#ifdef BLEND_WITH_BACKGROUND
varying vec4 location;
uniform sampler2D previousTexture;
uniform float flip_previous;
#endif

void main() {
    vec4 S = texture2D(texture_q1k, textureCoords);
    S.a *= alpha;
#ifdef BLEND_WITH_BACKGROUND
    vec2 screen = location.xy / location.w / 2.0 + 0.5;
    screen.y = screen.y * sign(flip_previous) + step(flip_previous, 0.0);
    vec4 B = texture2D(previousTexture, screen);
    float fragAlpha = S.a + B.a * (1.0 - S.a);
    if (fragAlpha == 0.0) {
        gl_FragColor = S;
    } else {
        vec3 color = (1.0 - S.a / fragAlpha) * B.rgb +
                     S.a / fragAlpha * ((1.0 - B.a) * S.rgb + B.a * BLEND_FUNCTION(B.rgb, S.rgb));
        gl_FragColor = vec4(color, fragAlpha);
    }
#else
    gl_FragColor = S;
#endif
}
