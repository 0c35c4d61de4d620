varying highp vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform vec4 black;
uniform vec4 white;
uniform float factor;

void main() {
    vec4 c = texture2D(texture_q1k, textureCoords);
    float lum = dot(c.rgb, vec3(0.2125, 0.7154, 0.0721));
    vec3 ramp = black.rgb + (white.rgb - black.rgb) * lum;
    gl_FragColor = vec4(c.rgb + (ramp - c.rgb) * factor, c.a);
}
