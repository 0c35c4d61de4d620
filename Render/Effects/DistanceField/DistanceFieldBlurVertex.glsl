// The vertex stage of the distance-field blurs before their sample coordinates. The generated
// main (DistanceFieldBlurRender) declares `blurCoordinates` and fills them around the unflipped
// texture coordinate: the blur samples a field as stored; only the copy program reads `uv`,
// which follows `flip`. BLUR_GLSL3 in front of this text selects the GLSL ES 3.00 words.
#ifdef BLUR_GLSL3
#define BLUR_ATTRIBUTE in
#define BLUR_VARYING out
#else
#define BLUR_ATTRIBUTE attribute
#define BLUR_VARYING varying
#endif
BLUR_ATTRIBUTE vec4 position;
BLUR_ATTRIBUTE vec4 input_uv;
uniform vec2 texelOffset;
uniform vec2 viewSize;
uniform lowp float flip;
BLUR_VARYING vec2 uv;

vec2 blurBase() {
    gl_Position = vec4(position.xy, 0.0, 1.0);
    uv = vec2(input_uv.x, input_uv.y * sign(flip) + step(flip, 0.0));
    return input_uv.xy;
}

vec2 blurStep() {
    return texelOffset / viewSize;
}
