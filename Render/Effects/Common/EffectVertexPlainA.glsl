attribute vec4 position;
attribute vec4 inCoords;
varying vec2 uv;

// The texture coordinate as it stands: the fragment stage applies `flip` to its own reads.
void main() {
    gl_Position = vec4(position.xy, 0.0, 1.0);
    uv = inCoords.xy;
}
