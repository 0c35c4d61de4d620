precision mediump float;
varying vec2 uv;
uniform sampler2D videoTexture;
uniform vec2 uvScale;
uniform vec2 uvOffset;
uniform float flip;

void main() {
    // The picture repeats in both directions whatever the texture's own wrap mode.
    vec2 uv2 = fract(uv * uvScale + uvOffset);
    gl_FragColor = texture2D(videoTexture, vec2(uv2.x, mix(1.0 - uv2.y, uv2.y, flip)));
}
