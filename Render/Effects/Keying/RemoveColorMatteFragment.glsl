varying highp vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform vec4 color;

// Undoes matting against the background colour; a transparent pixel stays as it is.
void main() {
    vec4 c = texture2D(texture_q1k, textureCoords);
    if (c.a > 0.0) c.rgb = (c.rgb - (1.0 - c.a) * color.rgb) / c.a;
    gl_FragColor = c;
}
