// Fast approximate anti-aliasing, vertex stage: the texture coordinates of the pixel and of its
// four diagonal neighbours, one pixel away.
attribute vec2 position;
attribute vec2 inCoords;
uniform float flip;
uniform vec2 iResolution;
varying vec2 rgbNW;
varying vec2 rgbNE;
varying vec2 rgbSW;
varying vec2 rgbSE;
varying vec2 rgbM;

void main() {
    gl_Position = vec4(position, 0.0, 1.0);
    vec2 uv = vec2(inCoords.x, inCoords.y * sign(flip) + step(flip, 0.0));
    vec2 pixel = uv * iResolution;
    vec2 texel = 1.0 / iResolution;
    rgbNW = (pixel + vec2(-1.0, -1.0)) * texel;
    rgbNE = (pixel + vec2(1.0, -1.0)) * texel;
    rgbSW = (pixel + vec2(-1.0, 1.0)) * texel;
    rgbSE = (pixel + vec2(1.0, 1.0)) * texel;
    rgbM = uv;
}
