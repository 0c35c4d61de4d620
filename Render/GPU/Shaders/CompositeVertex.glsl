// Vertex stage of the layer compositor. position is in layer pixels (y down); inCoords carries
// the texture coordinate (u, v, 0) and the edge coverage. The y flip turns the y-down layer and
// composition convention into GL's y-up clip space.
attribute vec2 position;
attribute vec4 inCoords;
uniform mat4 transform;
uniform mat4 camera;
uniform mat4 projection;
varying vec4 textureCoords;
varying vec4 location;

void main() {
    vec4 result = projection * camera * transform * vec4(position, 0.0, 1.0);
    result = vec4(result.x, - result.y, result.zw);
    gl_Position = result;
    location = result;
    textureCoords = inCoords;
}
