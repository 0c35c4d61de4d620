varying highp vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform vec4 black;
uniform vec4 middleColor;
uniform vec4 white;
uniform float factor;

void main() {
    vec4 c = texture2D(texture_q1k, textureCoords);
    float lum = dot(c.rgb, vec3(0.2125, 0.7154, 0.0721));
    vec3 tint;
    if (lum < 0.5) {
        tint = mix(black.rgb, middleColor.rgb, lum / 0.5);
    } else {
        tint = mix(middleColor.rgb, white.rgb, (lum - 0.5) / 0.5);
    }
    gl_FragColor = vec4(tint + (c.rgb - tint) * factor, c.a);
}
