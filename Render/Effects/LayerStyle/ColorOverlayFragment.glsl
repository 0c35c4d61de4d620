// One colour laid over every visible pixel of the running picture, mixed by the style's blend
// mode (overlayBlend, defined after this text from the mode) with the opacity in `color`.a as
// its strength; the pixel keeps its alpha and transparent pixels stay as they are.
varying highp vec2 textureCoords;
uniform sampler2D previousTexture;
uniform vec4 color;

vec3 overlayBlend(vec3 base, vec3 blend);

void main() {
    vec4 L = texture2D(previousTexture, textureCoords);
    if (L.a == 0.0) {
        gl_FragColor = L;
        return;
    }
    float f = color.a + (1.0 - color.a) * L.a;
    vec3 rgb = (1.0 - color.a / f) * L.rgb +
               (color.a / f) * ((1.0 - L.a) * color.rgb + L.a * overlayBlend(L.rgb, color.rgb));
    gl_FragColor = vec4(rgb, L.a);
}
