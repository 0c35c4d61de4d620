varying highp vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform float contrast;
uniform float brightness;

void main() {
    vec4 c = texture2D(texture_q1k, textureCoords);
    vec3 rgb = (c.rgb - 0.5) * contrast + 0.5 + brightness;
    gl_FragColor = vec4(rgb, c.a);
}
