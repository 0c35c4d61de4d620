// @piece common
varying vec2 uv;
uniform sampler2D t0;
uniform vec2 viewSize;
uniform lowp float t_flip;

vec4 readPicture(vec2 p) {
    return texture2D(t0, vec2(p.x, p.y * sign(t_flip) + step(t_flip, 0.0)));
}

// Entry (x mod 4, y mod 4) of a 4 x 4 table given column by column (c0 holds x 0 for y 0..3).
float table4(vec2 cell, vec4 c0, vec4 c1, vec4 c2, vec4 c3) {
    vec2 m = mod(cell, 4.0);
    vec4 column = m.x < 0.5 ? c0 : (m.x < 1.5 ? c1 : (m.x < 2.5 ? c2 : c3));
    return dot(column, vec4(equal(vec4(m.y), vec4(0.0, 1.0, 2.0, 3.0))));
}
// @piece eightBit
uniform vec2 size;

// Cells anchored at the bottom left, each the picture's colour at the cell's corner, dithered
// and posterised to four levels per channel.
void main() {
    vec2 c = floor(uv * size);
    vec3 color = readPicture(c / size).rgb;
    color += 0.005 * table4(c, DITHER_X0, DITHER_X1, DITHER_X2, DITHER_X3);
    gl_FragColor = vec4(floor(color * 4.0) / 4.0, 1.0);
}
// @piece gameBoy
uniform sampler2D t1;
uniform vec4 res;

vec3 palette(float i) {
    return i < 0.5 ? PALETTE_0 : (i < 1.5 ? PALETTE_1 : (i < 2.5 ? PALETTE_2 : PALETTE_3));
}

// Cells anchored at the top left; the 8 x 8 dither table (t1) repeats every 8 cells.
void main() {
    vec2 c = floor(vec2(uv.x, 1.0 - uv.y) * res.zw);
    float index = 0.0;
    if (abs(2.0 * c.x - res.z) < res.x) {
        vec2 p = c / res.zw;
        float g = dot(readPicture(vec2(p.x, 1.0 - p.y)).rgb, vec3(0.2126, 0.7152, 0.0722));
        float d = texture2D(t1, (c + 0.5) / 8.0).r;
        // White over the table's 255 would reach one past the palette.
        index = min(floor(g * 3.0 + d), 3.0);
    }
    gl_FragColor = vec4(palette(index), 1.0);
}
// @piece zxSpectrum
uniform vec2 resolution;

// The picture at the corner of cell p, the aspect kept; grey 0.85 beyond the picture.
vec3 sampleCell(vec2 p) {
    vec2 u = p / resolution;
    float k = (resolution.x / resolution.y) / (viewSize.x / viewSize.y);
    if (k > 0.0) {
        u.x = (u.x - 0.5) * k + 0.5;
    } else {
        u.y = (u.y - 0.5) / k + 0.5;
    }
    if (u.x < 0.0 || u.x >= 1.0 || u.y < 0.0 || u.y >= 1.0) return vec3(0.85);
    return readPicture(vec2(u.x, 1.0 - u.y)).rgb;
}

vec3 dithered(vec2 p, vec3 s) {
    return clamp(s + 0.3 * table4(p, THRESHOLD_X0, THRESHOLD_X1, THRESHOLD_X2, THRESHOLD_X3) - 0.15,
                 0.0, 1.0);
}

// Colour i: red for bit 0, green for bit 1, blue for bit 2.
vec3 bits(float i) {
    return vec3(mod(i, 2.0), mod(floor(i / 2.0), 2.0), floor(i / 4.0));
}

// The test colour (bits at 0.925) nearest to c; a tie keeps the lower index.
float nearest(vec3 c) {
    float best = 1e9;
    float index = 0.0;
    for (int i = 0; i < 8; ++i) {
        vec3 d = c - bits(float(i)) * 0.925;
        float dd = dot(d, d);
        if (dd < best) {
            best = dd;
            index = float(i);
        }
    }
    return index;
}

float countOf(float i, vec4 low, vec4 high) {
    return dot(low, vec4(equal(vec4(i), vec4(0.0, 1.0, 2.0, 3.0)))) +
           dot(high, vec4(equal(vec4(i), vec4(4.0, 5.0, 6.0, 7.0))));
}

// Two colours per block of 4 x 4 cells: the most frequent nearest test colour and the next one,
// both at normal (0.85) or bright (1.0) intensity, whichever fits the block better.
void main() {
    vec2 p = floor(vec2(uv.x, 1.0 - uv.y) * resolution);
    vec2 origin = floor(p / 4.0) * 4.0;
    vec3 samples[16];
    vec4 low = vec4(0.0);
    vec4 high = vec4(0.0);
    for (int by = 0; by < 4; ++by) {
        for (int bx = 0; bx < 4; ++bx) {
            vec2 q = origin + vec2(float(bx), float(by));
            vec3 s = sampleCell(q);
            samples[by * 4 + bx] = s;
            float n = nearest(dithered(q, s));
            low += vec4(equal(vec4(n), vec4(0.0, 1.0, 2.0, 3.0)));
            high += vec4(equal(vec4(n), vec4(4.0, 5.0, 6.0, 7.0)));
        }
    }
    float first = 0.0;
    float firstCount = -1.0;
    for (int i = 0; i < 8; ++i) {
        float count = countOf(float(i), low, high);
        if (count > firstCount) {
            firstCount = count;
            first = float(i);
        }
    }
    float second = 0.0;
    float secondCount = -1.0;
    for (int i = 0; i < 8; ++i) {
        if (float(i) == first) continue;
        float count = countOf(float(i), low, high);
        if (count > secondCount) {
            secondCount = count;
            second = float(i);
        }
    }
    vec3 a = bits(first);
    vec3 b = bits(second);
    float normal = 0.0;
    float bright = 0.0;
    for (int i = 0; i < 16; ++i) {
        vec3 s = samples[i];
        normal += min(length(s - a * 0.85), length(s - b * 0.85));
        bright += min(length(s - a), length(s - b));
    }
    float intensity = bright < normal ? 1.0 : 0.85;
    a *= intensity;
    b *= intensity;
    vec3 d = dithered(p, sampleCell(p));
    vec3 da = d - a;
    vec3 db = d - b;
    gl_FragColor = vec4(dot(da, da) < dot(db, db) ? a : b, 1.0);
}
