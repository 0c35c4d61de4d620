// The lens blur's scan input: the picture sampled on a grid reduced by the step (`JDStep`) and
// drawn at that grid's width and the picture's full height, with its colour premultiplied, so
// that the kernel averages colour weighted by alpha. Grid cell (X, r) samples the input at
// the cell's centre, bilinearly; output row Y holds the grid interpolated between its rows at
// (Y + 0.5) / step, so that the kernel's rows (Y + i x step) fall on whole texels and need no
// filtering. All interpolation happens here, at full precision, from unfiltered reads at texel
// centres: no driver's filtering precision enters the sums.
// The rows fall into blocks of `blockSize` texels, each measured from its own first texel: that
// texel holds its value centred around zero, every other texel its difference to it. The row
// sums built from these stay small whatever the picture's width, and are zero on a uniform one.
uniform highp sampler2D t0;
uniform lowp float flip;
uniform float blockSize;
uniform highp float JDStep;
// t0's size in texels, and that size divided by the grid's.
uniform highp vec2 inputSize;
uniform highp vec2 inputScale;
// The grid's number of rows.
uniform highp float gridRows;

vec4 premultiplied(highp vec4 c) { return vec4(c.rgb * c.a, c.a); }

// The input at p in its texels, upright, centres at whole numbers: the four nearest texels, read
// at their centres (clamped to the edge), mixed here.
highp vec4 inputAt(highp vec2 p) {
    if (flip < 0.0) p.y = inputSize.y - 1.0 - p.y;
    highp vec2 j = floor(p);
    highp vec2 t = p - j;
    highp vec2 a = (j + 0.5) / inputSize;
    highp vec2 b = (j + 1.5) / inputSize;
    highp vec4 low = mix(texture2D(t0, a), texture2D(t0, vec2(b.x, a.y)), t.x);
    highp vec4 high = mix(texture2D(t0, vec2(a.x, b.y)), texture2D(t0, b), t.x);
    return mix(low, high, t.y);
}

// Column x of the grid (texel centres at whole numbers) at output row position gy of the grid's
// rows: the two grid rows around it, mixed.
highp vec4 gridAt(highp float x, highp float gy) {
    highp float r = floor(gy);
    highp float t = gy - r;
    highp float px = (x + 0.5) * inputScale.x - 0.5;
    highp float r0 = clamp(r, 0.0, gridRows - 1.0);
    highp vec4 c = premultiplied(inputAt(vec2(px, (r0 + 0.5) * inputScale.y - 0.5)));
    if (t > 0.0) {
        highp float r1 = clamp(r + 1.0, 0.0, gridRows - 1.0);
        c = mix(c, premultiplied(inputAt(vec2(px, (r1 + 0.5) * inputScale.y - 0.5))), t);
    }
    return c;
}

void main() {
    // A highp copy first: arithmetic on gl_FragCoord (medium precision in this dialect) may run
    // in half floats, which Mesa's llvmpipe does: floor(1025.5) gives 1026 there.
    highp vec2 frag = gl_FragCoord.xy;
    highp float x = floor(frag.x);
    highp float first = floor(x / blockSize) * blockSize;
    highp float gy = frag.y / JDStep - 0.5;
    highp vec4 f = gridAt(first, gy);
    gl_FragColor = x == first ? f - 0.5 : gridAt(x, gy) - f;
}
