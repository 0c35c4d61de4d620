// Blend pass: the unit quad scaled to the picture's pixels, placed by a 2D affine transform in
// view pixels (y downwards) and projected. "affine" holds a, c, b, d, tx, ty.
attribute vec2 position;
attribute vec2 inCoords;
uniform float affine[6];
uniform mat4 projection;
uniform vec2 size;
uniform vec2 viewPort;
uniform float flip_source;
varying vec2 textureCoords;
#ifdef BLEND_WITH_BACKGROUND
varying vec4 location;
#endif

void main() {
    vec2 p = position * size;
    float x = affine[0] * p.x + affine[2] * p.y + affine[4];
    float y = affine[1] * p.x + affine[3] * p.y + affine[5];
    gl_Position = projection * vec4(x - viewPort.x * 0.5, viewPort.y * 0.5 - y, 0.0, 1.0);
#ifdef BLEND_WITH_BACKGROUND
    location = gl_Position;
#endif
    textureCoords = vec2(inCoords.x, inCoords.y * sign(flip_source) + step(flip_source, 0.0));
}
