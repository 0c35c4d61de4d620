// Seed pass of the height map: an opaque pixel (alpha 0.1 or more) with a transparent or
// outside 4-neighbour stores its own window coordinate, every other pixel (0, 0); z is the side
// (-1 inside the picture, +1 outside). Points are taken from the source's top-left corner:
// pp = (flood pixel from the top + origin) / source size; `flip` (-1 for an upside-down input)
// chooses how the source is read.
varying vec2 uv;
uniform sampler2D t0;
uniform lowp float flip;
uniform vec2 viewSize;
uniform vec2 srcSize;
uniform vec2 origin;

float opaque(vec2 q) {
    if (q.x < 0.0 || q.y < 0.0 || q.x >= 1.0 || q.y >= 1.0) return 0.0;
    vec2 t = flip < 0.0 ? q : vec2(q.x, 1.0 - q.y);
    return step(0.1, texture2D(t0, t).a);
}

void main() {
    vec2 own = gl_FragCoord.xy;
    vec2 pos = vec2(own.x, viewSize.y - own.y);
    vec2 pp = (pos + origin) / srcSize;
    vec2 px = 1.0 / srcSize;
    float centre = opaque(pp);
    float open = 4.0 - opaque(pp + vec2(px.x, 0.0)) - opaque(pp - vec2(px.x, 0.0)) -
                 opaque(pp + vec2(0.0, px.y)) - opaque(pp - vec2(0.0, px.y));
    float edge = min(1.0, centre * open);
    gl_FragColor = vec4(own * edge, centre > 0.5 ? -1.0 : 1.0, 1.0);
}
