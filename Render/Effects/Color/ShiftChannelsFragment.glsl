varying highp vec2 TexCoord;
uniform sampler2D t0;
uniform float flip;
uniform int mAlphaChannelType;
uniform int mRedChannelType;
uniform int mGreenChannelType;
uniform int mBlueChannelType;

// hue, lightness, saturation of an RGB colour, each in 0..1.
vec3 hueLightnessSaturation(vec3 c) {
    float high = max(c.r, max(c.g, c.b));
    float low = min(c.r, min(c.g, c.b));
    float delta = high - low;
    float lightness = (high + low) / 2.0;
    if (delta <= 0.0) return vec3(0.0, lightness, 0.0);
    float hue;
    if (high == c.r) {
        hue = ((c.g - c.b) / delta) / 6.0;
    } else if (high == c.g) {
        hue = ((c.b - c.r) / delta + 2.0) / 6.0;
    } else {
        hue = ((c.r - c.g) / delta + 4.0) / 6.0;
    }
    if (hue < 0.0) hue += 1.0;
    float saturation = high + low <= 1.0 ? delta / (high + low) : delta / (2.0 - high - low);
    return vec3(hue, lightness, saturation);
}

// Sources 0 to 9: alpha, red, green, blue, luminance, hue, lightness, saturation, full on,
// full off.
float source(int index, vec4 c, vec3 hls) {
    if (index == 0) return c.a;
    if (index == 1) return c.r;
    if (index == 2) return c.g;
    if (index == 3) return c.b;
    if (index == 4) return dot(c.rgb, vec3(0.299, 0.587, 0.114));
    if (index == 5) return hls.x;
    if (index == 6) return hls.y;
    if (index == 7) return hls.z;
    if (index == 8) return 1.0;
    return 0.0;
}

void main() {
    vec4 c = texture2D(t0, vec2(TexCoord.x, TexCoord.y * sign(flip) + step(flip, 0.0)));
    vec3 hls = hueLightnessSaturation(c.rgb);
    gl_FragColor = vec4(source(mRedChannelType, c, hls), source(mGreenChannelType, c, hls),
                        source(mBlueChannelType, c, hls), source(mAlphaChannelType, c, hls));
}
