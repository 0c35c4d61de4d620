precision mediump float;
varying highp vec2 textureCoordinate;
uniform sampler2D inputTexture;
uniform sampler2D blurTexture;
uniform float inputFlip;
uniform float intensity;

void main() {
    vec2 flipped =
        vec2(textureCoordinate.x, textureCoordinate.y * sign(inputFlip) + step(inputFlip, 0.0));
    vec4 source = texture2D(inputTexture, flipped);
    vec4 blur = texture2D(blurTexture, textureCoordinate);
    vec4 h = source - blur;
    gl_FragColor = vec4(clamp(2.0 * h.rgb * h.rgb * intensity, 0.0, 1.0), source.a);
}
