// "CC Image Wipe": a pixel vanishes once the completion passes its gradient value, a channel of
// the gradient layer's colour (0 red, 1 green, 2 blue, 3 alpha, 4 luminance, 5 lightness, 6 hue,
// 7 saturation), optionally inverted, with a smooth edge of the border softness. Each texture is
// turned upright by its own flip value.
varying highp vec2 uv;
uniform sampler2D colorMap;
uniform float flip;
uniform sampler2D gradientMap;
uniform float gflip;
uniform int PropertyChannelType;
uniform float Completion;
uniform float BorderSoftness;
uniform float InverseGridient;

float hue(vec3 c) {
    float M = max(c.r, max(c.g, c.b));
    float d = M - min(c.r, min(c.g, c.b));
    // Grey has no hue: 0.
    if (d <= 0.0) return 0.0;
    float h;
    if (M == c.r) {
        h = ((c.g - c.b) / d) / 6.0;
    } else if (M == c.g) {
        h = ((c.b - c.r) / d + 2.0) / 6.0;
    } else {
        h = ((c.r - c.g) / d + 4.0) / 6.0;
    }
    return h < 0.0 ? h + 1.0 : h;
}

float channel(vec4 c) {
    if (PropertyChannelType == 0) return c.r;
    if (PropertyChannelType == 1) return c.g;
    if (PropertyChannelType == 2) return c.b;
    if (PropertyChannelType == 3) return c.a;
    if (PropertyChannelType == 4) return dot(c.rgb, vec3(0.30386, 0.52994, 0.16621));
    if (PropertyChannelType == 5) return (c.r + c.g + c.b) / 3.0;
    if (PropertyChannelType == 6) return hue(c.rgb);
    return max(c.r, max(c.g, c.b)) - min(c.r, min(c.g, c.b));
}

void main() {
    vec4 colour = texture2D(colorMap, vec2(uv.x, uv.y * sign(flip) + step(flip, 0.0)));
    vec4 gradient = texture2D(gradientMap, vec2(uv.x, uv.y * sign(gflip) + step(gflip, 0.0)));
    float c = clamp(channel(gradient), 0.0, 1.0);
    float g = abs(1.0 - step(InverseGridient, 0.0) - c);
    float s = BorderSoftness;
    float p = Completion;
    float keep = s > 0.0 ? 1.0 - smoothstep(g - s / 2.0, min(g + s / 2.0, 1.0), p)
                         : 1.0 - step(g, p);
    gl_FragColor = vec4(colour.rgb, colour.a * keep);
}
