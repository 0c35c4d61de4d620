// Vertex stage of the layer compositor. position is in layer pixels (y down); inCoords carries
// the texture coordinate (u, v, 0) and the edge coverage. The y flip turns the y-down layer and
// composition convention into GL's y-up clip space.
//
// textureCoords: (u, v of the source picture after its flip, v as given, coverage). The flip
// (v for flip_source 1, 1 - v for -1) is linear in v, so it is applied once per vertex instead of
// once per fragment.
attribute vec2 position;
attribute vec4 inCoords;
uniform mat4 transform;
uniform mat4 camera;
uniform mat4 projection;
uniform lowp float flip_source;
varying vec4 textureCoords;

void main() {
    vec4 result = projection * camera * transform * vec4(position, 0.0, 1.0);
    result = vec4(result.x, - result.y, result.zw);
    gl_Position = result;
    textureCoords = vec4(inCoords.x, inCoords.y * sign(flip_source) + step(flip_source, 0.0),
                         inCoords.y, inCoords.w);
}
