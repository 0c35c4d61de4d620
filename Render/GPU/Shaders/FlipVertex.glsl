// Pass-through vertex stage of the full-screen passes: a "flip" of -1 reads the texture
// mirrored vertically (for textures stored upside down), 1 keeps it.
attribute vec2 position;
attribute vec2 inCoords;
uniform float flip;
varying vec2 textureCoords;

void main() {
    gl_Position = vec4(position, 0.0, 1.0);
    textureCoords = vec2(inCoords.x, inCoords.y * sign(flip) + step(flip, 0.0));
}
