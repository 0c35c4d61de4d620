// Map type 1: a channel of the map layer's picture (premultiplied), stretched over the output:
// 0 luminance, 1 red, 2 green, 3 blue, 4 alpha.
uniform sampler2D mapTexture;
uniform float m_flip;
uniform int mapChannel;

float mapValue(highp vec2 p) {
    vec4 c = texture2D(mapTexture, vec2(uv.x, m_flip < 0.0 ? 1.0 - uv.y : uv.y));
    c.rgb *= c.a;
    if (mapChannel == 1) return c.r;
    if (mapChannel == 2) return c.g;
    if (mapChannel == 3) return c.b;
    if (mapChannel == 4) return c.a;
    return dot(c.rgb, vec3(0.2125, 0.7154, 0.0721));
}
