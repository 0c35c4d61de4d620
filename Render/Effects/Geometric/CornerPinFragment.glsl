// The texel at (s/q, t/q), every channel faded by the fringe's alpha value.
varying highp vec4 textureCoords;
uniform sampler2D texture_q1k;

void main() {
    gl_FragColor = texture2DProj(texture_q1k, textureCoords.xyz) * textureCoords.w;
}
