// The pass-through vertex stage of naming A without the flip: the texture coordinate goes to
// the fragment stage as stored, for passes that read several pictures and turn each by its own
// orientation there.
attribute vec4 position;
attribute vec4 inCoords;
varying vec2 textureCoords;

void main() {
    gl_Position = vec4(position.xy, 0.0, 1.0);
    textureCoords = inCoords.xy;
}
