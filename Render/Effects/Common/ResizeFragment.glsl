// A picture drawn at another size with a smoothed bilinear lookup: on a grid of `viewPort` x 2
// cells the fraction between two neighbours goes through smoothstep's curve before the linear
// filter mixes them.
varying vec2 uv;
uniform vec2 viewPort;
uniform sampler2D videoTexture;

vec4 ReadTexture2(sampler2D tex, vec2 p, vec2 grid) {
    vec2 q = p * grid + 0.5;
    vec2 i = floor(q);
    vec2 f = fract(q);
    q = i + f * f * (3.0 - 2.0 * f);
    return texture2D(tex, (q - 0.5) / grid);
}

void main() {
    gl_FragColor = ReadTexture2(videoTexture, uv, viewPort * 2.0);
}
