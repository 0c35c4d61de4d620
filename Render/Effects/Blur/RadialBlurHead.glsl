// What the radial blur's programs share; RADIAL_TYPE (1, 2, 3 zoom; 5, 6, 7 spin) and the
// premultiplied fetch of the input (PremultipliedFetch.glsl) come in front of this text and the
// type's body (RadialBlurZoom.glsl or RadialBlurSpin.glsl) follows. Positions are pixels of
// `texSize`, y downwards; `center` is the blur's centre there. Samples are summed premultiplied;
// the result is straight colour. Samples off the picture read as transparent black. At most
// kMaxSamples samples a direction: a longer smear spreads them further apart.
varying highp vec2 textureCoords;
uniform lowp float flip;
uniform highp vec2 texSize;
uniform highp vec2 center;
uniform float blur;
uniform float quality;

const float degreesToRadiansFactor = 0.017453292519943;
const int kMaxSamples = 128;

vec3 colour;
float alpha;
float samples;
float samplesA;

float pixelStrength(highp vec2 p) {
    return (p.x >= 0.0 && p.x < 1.0 && p.y >= 0.0 && p.y < 1.0) ? 1.0 : 0.0;
}

vec4 readTexture(highp vec2 p) {
    return premultipliedAt(vec2(p.x, p.y * sign(flip) + step(flip, 0.0))) * pixelStrength(p);
}

// The pixel position p (y downwards) read.
vec4 readPixel(highp vec2 p) {
    return readTexture(vec2(p.x / texSize.x, 1.0 - p.y / texSize.y));
}

highp vec2 rotate2d(highp vec2 v, float a) {
    return vec2(v.x * cos(a) - v.y * sin(a), v.x * sin(a) + v.y * cos(a));
}

void accumulate(vec4 s, float weight) {
    colour += s.rgb * weight;
    alpha += s.a * weight;
    samples += s.a * weight;
    samplesA += weight;
}

// The step between samples along a smear of len pixels: the quality's step, widened so that
// kMaxSamples reach the end.
float sampleStep(float len) {
    float stepSize = min(1.0 / pow(quality, 1.5), len);
    return max(stepSize, (len - 1.0) / float(kMaxSamples - 1));
}

// Starts the sums with the pixel itself and answers its position.
highp vec2 start(highp vec2 t) {
    vec4 c = readTexture(t);
    colour = c.rgb;
    alpha = c.a;
    samples = c.a;
    samplesA = 1.0;
    return vec2(t.x, 1.0 - t.y) * texSize;
}

vec4 result() {
    return vec4(samples > 0.0 ? colour / samples : vec3(0.0), alpha / samplesA);
}
