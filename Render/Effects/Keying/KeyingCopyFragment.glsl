varying highp vec2 textureCoords;
uniform sampler2D texture_q1k;

void main() { gl_FragColor = texture2D(texture_q1k, textureCoords); }
