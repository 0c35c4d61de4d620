// Pieces shared by the glass looks: flipped reads, hashes, the normal blend, the grain laid over
// the glass and the map mask. `t_flip` and `map_flip` are -1 for pictures stored upside down.
varying vec2 uv;
uniform sampler2D t0;
uniform sampler2D map;
uniform vec2 viewSizeFactor;
uniform float noiseOpacity;
uniform float hasMap;
uniform float t_flip;
uniform float map_flip;

vec4 flipped(sampler2D t, vec2 p, float f) {
    return texture2D(t, vec2(p.x, p.y * sign(f) + step(f, 0.0)));
}

float hash(vec2 co) {
    return fract(sin(dot(co, vec2(12.9898, 78.233))) * 43758.5453);
}

vec3 hash3(vec2 p) {
    vec3 q = vec3(dot(p, vec2(127.1, 311.7)), dot(p, vec2(269.5, 183.3)),
                  dot(p, vec2(419.2, 371.9)));
    return fract(sin(q) * 43758.5453);
}

vec4 normalBlend(vec4 base, vec4 c) {
    float a = c.a + base.a * (1.0 - c.a);
    if (a <= 0.0) return vec4(0.0);
    float k = c.a / a;
    return vec4((1.0 - k) * base.rgb + k * ((1.0 - base.a) * c.rgb + base.a * c.rgb), a);
}

// The picture at a random offset of up to 50 pixels, its alpha scaled by the noise opacity.
vec4 grain() {
    vec2 offset = (0.5 - vec2(hash(uv), hash(1.0 / uv))) * 100.0 * viewSizeFactor;
    vec4 g = flipped(t0, uv + offset, t_flip);
    g.a *= noiseOpacity;
    return g;
}

// The glass where the map is opaque and red (everywhere without a map), premultiplied out.
vec4 glassOutput(vec4 colour, vec4 glass) {
    vec4 m = flipped(map, uv, map_flip);
    float blend = mix(1.0, m.r * m.a, hasMap);
    vec4 result = mix(colour, glass, blend);
    return vec4(result.rgb * result.a, result.a);
}
