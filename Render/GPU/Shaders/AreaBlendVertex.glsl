// Area blend: the blend pass's fragment stage drawn over a mesh instead of a quad. "umvp" takes
// the mesh to clip space and y is negated after it, as the shape painter does; the picture and
// the background, both of the destination's size, are read at the fragment's own place.
attribute vec2 position;
uniform mat4 umvp;
varying vec2 textureCoords;
#ifdef BLEND_WITH_BACKGROUND
varying vec4 location;
#endif

void main() {
    vec4 p = umvp * vec4(position, 0.0, 1.0);
    p.y = -p.y;
    gl_Position = p;
#ifdef BLEND_WITH_BACKGROUND
    location = p;
#endif
    textureCoords = p.xy / p.w * 0.5 + 0.5;
}
