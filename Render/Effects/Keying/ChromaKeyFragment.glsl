varying highp vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform vec2 chroma_key;
uniform highp vec2 pixel_size;

float chromaDistance(vec2 p) {
    return distance(chroma_key, chromaOf(texture2D(texture_q1k, p).rgb));
}

// The distance averaged over the pixel and four neighbours a texel away along one axis and half
// a texel along the other (each blending two texels), the neighbours counting twice.
float boxFilteredDistance(vec2 uv, float own) {
    vec2 h = pixel_size / 2.0;
    vec2 p0 = vec2(pixel_size.x, h.y);
    vec2 p1 = vec2(h.x, -pixel_size.y);
    float neighbours = chromaDistance(uv - p0) + chromaDistance(uv + p0) +
                       chromaDistance(uv - p1) + chromaDistance(uv + p1);
    return (2.0 * neighbours + own) / 9.0;
}

void main() {
    vec4 c = texture2D(texture_q1k, textureCoords);
    float d = boxFilteredDistance(textureCoords, distance(chroma_key, chromaOf(c.rgb)));
    gl_FragColor = applyKey(c, d);
}
