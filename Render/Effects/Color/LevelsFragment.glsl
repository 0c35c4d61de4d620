varying highp vec2 TexCoord;
uniform sampler2D source;
uniform float flip;
uniform float inputBlack;
uniform float inputWhite;
uniform float gamma;
uniform float outputBlack;
uniform float outputWhite;
uniform float rInputBlack;
uniform float rInputWhite;
uniform float rGamma;
uniform float rOutputBlack;
uniform float rOutputWhite;
uniform float gInputBlack;
uniform float gInputWhite;
uniform float gGamma;
uniform float gOutputBlack;
uniform float gOutputWhite;
uniform float bInputBlack;
uniform float bInputWhite;
uniform float bGamma;
uniform float bOutputBlack;
uniform float bOutputWhite;
uniform float aInputBlack;
uniform float aInputWhite;
uniform float aGamma;
uniform float aOutputBlack;
uniform float aOutputWhite;
uniform int clipBlack;
uniform int clipWhite;

// One channel (0..1) through a levels curve given on the 0..255 scale. Clip black limits the
// darker end of the output range and clip white the brighter one, whichever output point is the
// larger.
float levelsMap(float v, float inBlack, float inWhite, float g, float outBlack, float outWhite) {
    float x = v * 255.0;
    if (inWhite != inBlack) {
        x = (x - inBlack) / (inWhite - inBlack);
    } else {
        x = x - inBlack;
    }
    bool rising = outWhite > outBlack;
    if (clipBlack == 1) x = rising ? max(x, 0.0) : min(x, 1.0);
    if (clipWhite == 1) x = rising ? min(x, 1.0) : max(x, 0.0);
    if (g != 1.0 && x > 0.0) x = pow(x, 1.0 / g);
    return clamp((x * (outWhite - outBlack) + outBlack) / 255.0, 0.0, 1.0);
}

void main() {
    vec4 c = texture2D(source, vec2(TexCoord.x, TexCoord.y * sign(flip) + step(flip, 0.0)));
    float r = levelsMap(c.r, inputBlack, inputWhite, gamma, outputBlack, outputWhite);
    float g = levelsMap(c.g, inputBlack, inputWhite, gamma, outputBlack, outputWhite);
    float b = levelsMap(c.b, inputBlack, inputWhite, gamma, outputBlack, outputWhite);
    r = levelsMap(r, rInputBlack, rInputWhite, rGamma, rOutputBlack, rOutputWhite);
    g = levelsMap(g, gInputBlack, gInputWhite, gGamma, gOutputBlack, gOutputWhite);
    b = levelsMap(b, bInputBlack, bInputWhite, bGamma, bOutputBlack, bOutputWhite);
    float a = levelsMap(c.a, aInputBlack, aInputWhite, aGamma, aOutputBlack, aOutputWhite);
    gl_FragColor = vec4(r, g, b, a);
}
