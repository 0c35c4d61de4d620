// The pass-through vertex stage of the 3D neon program (GLSL ES 3.00): the texture coordinate goes
// to the ray marcher as stored; the field it reads is always stored upright.
in vec4 position;
in vec4 input_uv;
out vec2 uv;

void main() {
    gl_Position = vec4(position.xy, 0.0, 1.0);
    uv = input_uv.xy;
}
