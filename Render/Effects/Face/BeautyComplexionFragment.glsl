precision mediump float;
varying highp vec2 textureCoordinate;
uniform sampler2D inputTexture;
uniform sampler2D grayTexture;
uniform sampler2D lookupTexture;
uniform float lookupFlip;
uniform float levelRangeInv;
uniform float levelBlack;
uniform float alpha;

vec4 tileColour(float level, vec3 c) {
    float row = floor(level / 4.0);
    float column = level - 4.0 * row;
    vec2 at = vec2(column * 0.25 + 0.5 / 64.0 + (0.25 - 1.0 / 64.0) * c.r,
                   1.0 - (row * 0.25 + 0.5 / 64.0 + (0.25 - 1.0 / 64.0) * c.g));
    return texture2D(lookupTexture, vec2(at.x, at.y * sign(lookupFlip) + step(lookupFlip, 0.0)));
}

void main() {
    vec4 inputColour = texture2D(inputTexture, textureCoordinate);
    vec3 c = clamp((inputColour.rgb - levelBlack) * levelRangeInv, 0.0, 1.0);
    c = vec3(texture2D(grayTexture, vec2(c.r, 0.5)).r, texture2D(grayTexture, vec2(c.g, 0.5)).g,
             texture2D(grayTexture, vec2(c.b, 0.5)).b);
    float blue = c.b * 15.0;
    vec4 looked = mix(tileColour(floor(blue), c), tileColour(ceil(blue), c), fract(blue));
    gl_FragColor = vec4(mix(c, looked.rgb, alpha), inputColour.a);
}
