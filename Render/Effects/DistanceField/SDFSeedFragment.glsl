// Seed pass of the signed field: r = inside (alpha >= 0.1), g = outline (a pixel of the shape
// with a 4-neighbour outside it, one flood pixel away), b a = the outline pixel's own window
// coordinate, (0, 0) for every other pixel. The picture is read through `flip` here.
varying vec2 uv;
uniform sampler2D t0;
uniform lowp float flip;
uniform vec2 viewSize;

float outside(vec2 p) {
    return 1.0 - step(0.1, texture2D(t0, p).a);
}

void main() {
    vec2 q = vec2(uv.x, uv.y * sign(flip) + step(flip, 0.0));
    vec2 px = 1.0 / viewSize;
    float inside = step(0.1, texture2D(t0, q).a);
    float out4 = outside(q + px * vec2(0.0, 1.0)) + outside(q + px * vec2(0.0, -1.0)) +
                 outside(q + px * vec2(-1.0, 0.0)) + outside(q + px * vec2(1.0, 0.0));
    float outline = min(1.0, inside * out4);
    gl_FragColor = vec4(inside, outline, outline * gl_FragCoord.xy);
}
