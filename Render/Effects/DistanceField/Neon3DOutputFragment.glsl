// Output of the signed field: r = the distance to the outline over `distLimit`, negative inside
// (opaque pixels take the inside distance, transparent ones the outside distance, partly
// transparent ones a mix by alpha); g, b, a = the colour of the nearest fully opaque pixel. The
// picture is read through `flip`, as the seed pass read it.
varying vec2 uv;
uniform sampler2D t0;
uniform sampler2D screenTexture;
uniform lowp float flip;
uniform vec2 mapSize;
uniform float distLimit;

vec4 picture(vec2 p) {
    return texture2D(screenTexture, vec2(p.x, p.y * sign(flip) + step(flip, 0.0)));
}

void main() {
    vec2 own = gl_FragCoord.xy;
    vec4 p = picture(uv);
    vec4 c = texture2D(t0, uv);
    float inside = length(c.xy - own) / distLimit;
    float outside = length(c.zw - own) / distLimit;
    float sdf = -inside * p.a + outside * (1.0 - p.a);
    vec4 colour = picture(c.zw / mapSize);
    gl_FragColor = vec4(sdf, colour.rgb);
}
