varying highp vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform vec2 chroma_key[3];

void main() {
    vec4 c = texture2D(texture_q1k, textureCoords);
    vec2 chroma = chromaOf(c.rgb);
    float d = min(distance(chroma_key[0], chroma),
                  min(distance(chroma_key[1], chroma), distance(chroma_key[2], chroma)));
    gl_FragColor = applyKey(c, d);
}
