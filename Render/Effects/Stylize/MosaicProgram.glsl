// @piece vertex
attribute vec2 position;
attribute vec2 input_uv;
uniform lowp float flip;
varying vec2 uv;

void main() {
    uv = vec2(input_uv.x, input_uv.y * sign(flip) + step(flip, 0.0));
    gl_Position = vec4(position, 0.0, 1.0);
}
// @piece common
varying vec2 uv;
uniform sampler2D videoTexture;
uniform vec2 texSize;
uniform vec2 normalBlockSize;
uniform vec2 maxBlockSize;
uniform float sizeLevel;
uniform float sizeRandomLimit;
uniform float sizeRandomSeed;
uniform float fadePercent;
uniform float dissolveRandomSeed;
uniform float dissolveFeather;
uniform float dissolveTransitionPercent;
uniform float linearTransitionAngle;
uniform float maxSideLength;
uniform float useAlpha;
uniform vec2 linearTransitionStartPoint;
uniform vec4 linearTransitionCorner;

float nrand(vec2 n) {
    return fract(sin(dot(n, vec2(12.9898, 78.233))) * 43758.5453);
}

// Random per cell for the sizes, and for the dissolve and the ragged edge.
float rand(vec2 c) {
    return nrand(c + 0.07 * fract(0.12 * sizeRandomSeed));
}

float rand2(vec2 c) {
    return nrand(c + 0.07 * fract(0.34 * dissolveRandomSeed));
}

float below(float value, float limit) {
    return 1.0 - step(limit, value);
}

// Sample points a pixel inside the picture.
vec2 inside(vec2 p) {
    return vec2(clamp(p.x, 1.0, texSize.x - 1.0), clamp(p.y, 1.0, texSize.y - 1.0));
}

vec2 gridId(vec2 p, vec2 b, float level) {
    return floor(p / b) * pow(10.0, level);
}

// The distance of X from the line through A with direction v.
float lineDist(vec2 X, vec2 A, vec2 v) {
    vec2 w = X - A;
    float beta = dot(w, v) / dot(v, v);
    return distance(X, A + beta * v);
}

// The normal cell, or for a share of the largest cells one of up to five larger sizes.
vec2 blockSize(vec2 q) {
    vec2 b = normalBlockSize;
    float r = rand(gridId(q, maxBlockSize, sizeLevel));
    if (sizeRandomLimit > 0.0 && r < sizeRandomLimit) {
        for (int g = 0; g < 5; ++g) {
            float level = float(g);
            if (level >= sizeLevel) break;
            vec2 bg = maxBlockSize / pow(2.0, level);
            if (rand(gridId(q, bg, sizeLevel - level)) >= 0.5) {
                b = bg;
                break;
            }
        }
    }
    return b;
}
// @piece transitionsHard
// 1 while the cell stays, 0 once the transition has reached it.
float linearTransition(vec2 centre) {
    float theta = -linearTransitionAngle;
    vec2 on = vec2(sin(theta), cos(theta));
    float maxDist = lineDist(linearTransitionCorner.xy, vec2(0.0), on) +
                    lineDist(linearTransitionCorner.zw, vec2(0.0), on);
    float d = lineDist(centre, linearTransitionStartPoint, on);
    return dissolveTransitionPercent < d / maxDist ? 1.0 : 0.0;
}

float radialOutTransition(vec2 centre) {
    float r = distance(centre, texSize * 0.5);
    return dissolveTransitionPercent < r / maxSideLength ? 1.0 : 0.0;
}

float radialInTransition(vec2 centre) {
    float r = distance(centre, texSize * 0.5);
    return r / maxSideLength <= 1.0 - dissolveTransitionPercent ? 1.0 : 0.0;
}
// @piece transitionsFeathered
// As the hard ones, each cell delayed by a random part of the feather width.
float linearTransition(vec2 centre) {
    float theta = -linearTransitionAngle;
    vec2 on = vec2(sin(theta), cos(theta));
    float maxDist = lineDist(linearTransitionCorner.xy, vec2(0.0), on) +
                    lineDist(linearTransitionCorner.zw, vec2(0.0), on);
    float d = lineDist(centre, linearTransitionStartPoint, on);
    float a = d / (maxDist + dissolveFeather);
    float w = dissolveFeather / (maxDist + dissolveFeather);
    return rand2(centre) * w < dissolveTransitionPercent - a ? 0.0 : 1.0;
}

float radialOutTransition(vec2 centre) {
    float r = distance(centre, texSize * 0.5);
    float a = r / (maxSideLength + dissolveFeather);
    float w = dissolveFeather / (maxSideLength + dissolveFeather);
    return rand2(centre) * w < dissolveTransitionPercent - a ? 0.0 : 1.0;
}

float radialInTransition(vec2 centre) {
    float r = distance(centre, texSize * 0.5);
    float a = r / (maxSideLength + dissolveFeather);
    float w = dissolveFeather / (maxSideLength + dissolveFeather);
    return rand2(centre) * w < (1.0 - dissolveTransitionPercent) - a ? 1.0 : 0.0;
}
// @piece dissolve
// The random dissolve, then the transition.
float dissolve(vec2 centre) {
    float a = 1.0 - below(rand2(centre), fadePercent);
    return a * TRANSITION;
}
// @piece colour
vec4 colour(vec2 s) {
    return texture2D(videoTexture, s / texSize);
}
// @piece squareCells
vec2 cellSpace(vec2 p) {
    return p;
}

// The cell's centre.
vec2 samplePoint(vec2 q, vec2 b) {
    vec2 o = mod(q, b);
    return q - o + 0.5 * b;
}
// @piece triangleCells
// Rows of parallelogram cells sheared into rectangles.
vec2 cellSpace(vec2 p) {
    float k = 0.5 * maxBlockSize.x / maxBlockSize.y;
    return vec2(p.x + k * p.y, p.y);
}

// A point inside the half of the sheared cell below or above its diagonal, back in pixels.
vec2 samplePoint(vec2 q, vec2 b) {
    vec2 o = mod(q, b);
    vec2 c = o.x / o.y >= b.x / b.y ? vec2(0.675 * b.x, 0.375 * b.y) : vec2(0.32 * b.x, 0.625 * b.y);
    vec2 t = q - o + c;
    return vec2(t.x - (0.5 * b.x / b.y) * t.y, t.y);
}
// @piece cellStep
    vec2 q = cellSpace(p);
    vec2 s = samplePoint(q, blockSize(q));
    vec4 cellColour = colour(s);
    cellColour.a *= dissolve(inside(s));
    base = mix(base, cellColour, cellColour.a);
// @piece main
// Pixels from the bottom left, y up; hidden cells show the base picture.
void main() {
    vec2 p = floor(uv * texSize);
    vec4 base = mix(texture2D(videoTexture, uv), vec4(0.0), useAlpha);
CELL_STEP
    gl_FragColor = base;
}
