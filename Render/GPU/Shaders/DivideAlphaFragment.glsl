// Premultiplied to straight colour; a fully transparent pixel passes unchanged.
varying vec2 textureCoords;
uniform sampler2D texture_q1k;

void main() {
    vec4 c = texture2D(texture_q1k, textureCoords);
    if (c.a == 0.0) {
        gl_FragColor = c;
    } else {
        gl_FragColor = vec4(c.rgb / c.a, c.a);
    }
}
