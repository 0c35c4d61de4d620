// Preceded by BLUR_COORDINATES and FEATHER_TAPS (the statements that add the weighted alphas to
// sum). The first pass (finalPass 0) writes the blurred alpha to every channel; the second
// (finalPass 1) puts it under the colour of srcTexture.
varying highp vec2 textureCoords;
varying highp vec2 blurCoordinates[BLUR_COORDINATES];
uniform sampler2D texture_q1k;
uniform sampler2D srcTexture;
uniform highp vec2 texelOffset;
uniform highp vec2 viewSize;
uniform float finalPass;

float alphaAt(highp vec2 p) { return texture2D(texture_q1k, p).a; }

void main() {
    highp vec2 singlStepOffset = texelOffset / viewSize;
    float sum = 0.0;
    FEATHER_TAPS
    vec4 src = texture2D(srcTexture, textureCoords);
    gl_FragColor = mix(vec4(sum), vec4(src.rgb, sum), finalPass);
}
