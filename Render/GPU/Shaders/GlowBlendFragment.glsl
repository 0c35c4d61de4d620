// The glow picture G over the layer O. The base is premultiplied first; the glow is blended by
// "blendColor" (defined after this text from the glow's blend choice) with the glow's own
// alpha, then laid over the premultiplied base normally and turned back into straight colour.
// Where there is no glow the base is written as it is.
varying vec2 uv;
uniform sampler2D baseTexture;
uniform sampler2D blendTexture;

vec3 blendColor(vec3 base, vec3 over);

vec4 blend(vec4 base, vec4 over) {
    float fa = over.a + base.a * (1.0 - over.a);
    vec3 rgb = (1.0 - over.a / fa) * base.rgb +
               over.a / fa * ((1.0 - base.a) * over.rgb + base.a * blendColor(base.rgb, over.rgb));
    return vec4(rgb, over.a);
}

vec4 blendNormal(vec4 base, vec4 over) {
    return vec4(mix(base.rgb, over.rgb, over.a), base.a * (1.0 - over.a) + over.a);
}

void main() {
    vec4 O = texture2D(baseTexture, uv);
    vec4 G = texture2D(blendTexture, uv);
    vec4 P = vec4(O.rgb * O.a, O.a);
    vec4 origin = P;
    if (G.a < 0.0001) {
        gl_FragColor = O;
    } else {
        P.a = min(P.a, G.a);
        G.rgb = G.rgb / G.a;
        vec4 c1 = blend(P, G);
        vec4 c2 = blendNormal(origin, c1);
        gl_FragColor = vec4(c2.rgb / c2.a, c2.a);
    }
}
