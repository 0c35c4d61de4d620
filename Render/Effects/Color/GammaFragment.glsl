varying highp vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform float gamma;

// Channels never reach 0 exactly, so that pow stays defined for a gamma of 0 or below.
const float kSmallest = 1e-6;

void main() {
    vec4 c = texture2D(texture_q1k, textureCoords);
    gl_FragColor = vec4(pow(max(c.rgb, vec3(kSmallest)), vec3(gamma)), c.a);
}
