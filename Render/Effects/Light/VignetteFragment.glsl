// The picture blended toward an opaque colour with the distance from a centre, measured in
// texture units (an ellipse on a picture that is not square): unchanged within
// `vignetteStart`, the colour beyond `vignetteEnd`, a smoothstep between (start < end).
varying highp vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform highp vec2 vignetteCenter;
uniform vec3 vignetteColor;
uniform float vignetteStart;
uniform float vignetteEnd;

void main() {
    vec4 c = texture2D(texture_q1k, textureCoords);
    float d = distance(textureCoords, vignetteCenter);
    float p = smoothstep(vignetteStart, vignetteEnd, d);
    gl_FragColor = mix(c, vec4(vignetteColor, 1.0), p);
}
