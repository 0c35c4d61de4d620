// Seed pass of the jump flood: a seed pixel stores its own window coordinate, any other pixel
// (0, 0), each coordinate split as (floor(v / 256), mod(v, 256)) over two half-float channels.
// `inner` 1 seeds the pixels outside the shape (alpha below 0.6), 0 the pixels of the shape.
varying vec2 uv;
uniform sampler2D t0;
uniform vec2 viewSize;
uniform float inner;

vec4 splitCoordinate(vec2 p) {
    return vec4(floor(p.x / 256.0), mod(p.x, 256.0), floor(p.y / 256.0), mod(p.y, 256.0));
}

void main() {
    float opaque = step(0.6, texture2D(t0, uv).a);
    vec2 own = gl_FragCoord.xy;
    vec2 outerSeed = own * opaque;
    vec2 innerSeed = own * (1.0 - opaque);
    gl_FragColor = splitCoordinate(inner >= 0.5 ? innerSeed : outerSeed);
}
