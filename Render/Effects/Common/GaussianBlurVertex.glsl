// The vertex stage of the separable Gaussian before its sample coordinates. The generated main
// (GaussianBlurRender) declares `blurCoordinates` and fills them from blurBase() and blurStep();
// BLUR_UPRIGHT, when defined in front of this text, centres the samples on the coordinate read
// through `flip`, so that a picture stored upside down comes out upright.
attribute vec4 position;
attribute vec4 input_uv;
uniform vec2 texelOffset;
uniform vec2 viewSize;
uniform lowp float flip;
varying vec2 uv;

// Places the vertex, hands the fragment stage `uv` read through `flip` and answers where the
// blur's samples are centred.
vec2 blurBase() {
    gl_Position = vec4(position.xy, 0.0, 1.0);
    uv = vec2(input_uv.x, input_uv.y * sign(flip) + step(flip, 0.0));
#ifdef BLUR_UPRIGHT
    return uv;
#else
    return input_uv.xy;
#endif
}

// One texel along the pass's direction (`texelOffset` (0, 1) or (1, 0)), in texture units.
vec2 blurStep() {
    return texelOffset / viewSize;
}
