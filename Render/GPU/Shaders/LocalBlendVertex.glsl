// Positions are view coordinates normalised to 0..1 with y downwards; the texture is addressed
// at the same view coordinates, so a rectangle of a view-sized texture lands on the same
// rectangle of the target.
attribute vec2 position;
uniform float flip;
varying vec2 uv;

void main() {
    uv = vec2(position.x, (1.0 - position.y) * sign(flip) + step(flip, 0.0));
    gl_Position = vec4(position.x * 2.0 - 1.0, 1.0 - position.y * 2.0, 0.0, 1.0);
}
