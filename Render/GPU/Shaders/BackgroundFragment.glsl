// The picture laid over the background colour "color", both straight (not premultiplied):
// alpha = s.a + c.a (1 - s.a); colour = (1 - s.a / alpha) c.rgb + (s.a / alpha) s.rgb.
// Where both are fully transparent the result is transparent black.
varying vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform vec4 color;

void main() {
    vec4 s = texture2D(texture_q1k, textureCoords);
    float alpha = s.a + color.a * (1.0 - s.a);
    if (alpha <= 0.0) {
        gl_FragColor = vec4(0.0);
    } else {
        float w = s.a / alpha;
        gl_FragColor = vec4((1.0 - w) * color.rgb + w * s.rgb, alpha);
    }
}
