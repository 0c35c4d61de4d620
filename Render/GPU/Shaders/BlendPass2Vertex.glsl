// Blend pass with a 4x4 placement: the shared quad scaled to a centred rectangle of "size";
// with the defaults it covers the whole destination.
attribute vec2 position;
attribute vec2 inCoords;
uniform mat4 transform;
uniform mat4 projection;
uniform vec2 size;
uniform float flip_source;
varying vec2 textureCoords;
#ifdef BLEND_WITH_BACKGROUND
varying vec4 location;
#endif

void main() {
    gl_Position = projection * transform * vec4(position * size * 0.5, 0.0, 1.0);
#ifdef BLEND_WITH_BACKGROUND
    location = gl_Position;
#endif
    textureCoords = vec2(inCoords.x, inCoords.y * sign(flip_source) + step(flip_source, 0.0));
}
