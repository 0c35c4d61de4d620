// premultipliedAt(t): the colour of the input `texture_q1k` at texture coordinate t, premultiplied
// by its alpha and filtered linearly. Put in front of a blur's program (it declares the sampler).
//
// With PREMULTIPLY_IN_SHADER defined the texture holds straight colour and is sampled texel by
// texel (nearest): the four texels around t are premultiplied here and mixed, so that no straight
// colour is mixed before it is weighted by its alpha and nothing is rounded to a byte on the
// way. `fetchSize` is the texture's size in texels. Without it the texture holds premultiplied
// colour (a premultiplying pass ran in front) and one linear fetch does.
uniform sampler2D texture_q1k;

#ifdef PREMULTIPLY_IN_SHADER
uniform highp vec2 fetchSize;

vec4 premultipliedTexel(highp vec2 t) {
    vec4 c = texture2D(texture_q1k, t);
    return vec4(c.rgb * c.a, c.a);
}

vec4 premultipliedAt(highp vec2 t) {
    highp vec2 texel = t * fetchSize - 0.5;
    highp vec2 base = floor(texel);
    highp vec2 f = texel - base;
    highp vec2 t0 = (base + 0.5) / fetchSize;
    highp vec2 t1 = (base + 1.5) / fetchSize;
    vec4 low = mix(premultipliedTexel(t0), premultipliedTexel(vec2(t1.x, t0.y)), f.x);
    vec4 high = mix(premultipliedTexel(vec2(t0.x, t1.y)), premultipliedTexel(t1), f.x);
    return mix(low, high, f.y);
}
#else
vec4 premultipliedAt(highp vec2 t) {
    return texture2D(texture_q1k, t);
}
#endif
