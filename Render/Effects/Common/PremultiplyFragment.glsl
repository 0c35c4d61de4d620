// Straight colour to premultiplied, texel for texel (the vertex stage passes the coordinate as
// stored): the picture a blur averages when its input holds straight colour.
varying highp vec2 uv;
uniform sampler2D videoTexture;

void main() {
    vec4 c = texture2D(videoTexture, uv);
    gl_FragColor = vec4(c.rgb * c.a, c.a);
}
