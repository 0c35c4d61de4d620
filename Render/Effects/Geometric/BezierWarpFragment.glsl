// The texel at (s/q, t/q) with its alpha faded by the fringe's alpha value.
varying highp vec4 textureCoords;
uniform sampler2D texture_q1k;

void main() {
    vec4 colour = texture2DProj(texture_q1k, textureCoords.xyz);
    gl_FragColor = vec4(colour.rgb, colour.a * textureCoords.w);
}
