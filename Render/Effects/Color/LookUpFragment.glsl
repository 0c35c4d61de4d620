// Preceded by the layout: LEVELS (blue levels - 1), GRID (tiles per row and column) and SIZE
// (the table picture's side).
varying highp vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform sampler2D lookUpTexture;
uniform float flip_source;
uniform float intensity;

// Where red and green fall in the tile of a blue level; tiles run left to right, top to bottom
// of the upright picture, red growing to the right and green downward inside a tile.
vec2 tableCoords(float level, vec2 rg) {
    float row = floor(level / GRID);
    float column = level - row * GRID;
    float t = 1.0 / GRID;
    float u = column * t + 0.5 / SIZE + (t - 1.0 / SIZE) * rg.x;
    float v = 1.0 - (row * t + 0.5 / SIZE + (t - 1.0 / SIZE) * rg.y);
    return vec2(u, v * sign(flip_source) + step(flip_source, 0.0));
}

void main() {
    vec4 c = texture2D(texture_q1k, textureCoords);
    float b = c.b * LEVELS;
    vec4 low = texture2D(lookUpTexture, tableCoords(floor(b), c.rg));
    vec4 high = texture2D(lookUpTexture, tableCoords(ceil(b), c.rg));
    vec4 graded = mix(low, high, fract(b));
    gl_FragColor = vec4(c.rgb + (graded.rgb - c.rgb) * intensity, c.a);
}
