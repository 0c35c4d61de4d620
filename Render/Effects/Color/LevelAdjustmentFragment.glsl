varying highp vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform vec3 levelMinimum;
uniform vec3 levelMiddle;
uniform vec3 levelMaximum;
uniform vec3 minOutput;
uniform vec3 maxOutput;

void main() {
    vec4 c = texture2D(texture_q1k, textureCoords);
    vec3 rgb = LevelsControl(c.rgb, levelMinimum, levelMiddle, levelMaximum, minOutput, maxOutput);
    gl_FragColor = vec4(rgb, c.a);
}
