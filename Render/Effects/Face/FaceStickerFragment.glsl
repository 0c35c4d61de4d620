precision highp float;
varying highp vec2 textureCoords;
varying highp vec2 location;
uniform sampler2D previousTexture;
uniform sampler2D texture_q1k;
uniform int blend_mode;
uniform float affine[6];
uniform float flip;

// The blend modes a sticker may use: base is the picture below, blend the sticker.
vec3 blendColour(vec3 base, vec3 blend) {
    if (blend_mode == 1) return max(base, blend);
    if (blend_mode == 3) return base * blend;
    if (blend_mode == 12) {
        return mix(2.0 * base * blend + base * base * (1.0 - 2.0 * blend),
                   sqrt(base) * (2.0 * blend - 1.0) + 2.0 * base * (1.0 - blend),
                   step(0.5, blend));
    }
    if (blend_mode == 13) {
        return mix(2.0 * base * blend, 1.0 - 2.0 * (1.0 - base) * (1.0 - blend), step(0.5, blend));
    }
    if (blend_mode == 10) return 1.0 - (1.0 - base) * (1.0 - blend);
    if (blend_mode == 5) return min(base + blend, 1.0);
    return blend;
}

void main() {
    vec4 previous = texture2D(previousTexture, location);
    vec2 p = vec2(affine[0] * textureCoords.x + affine[1] * textureCoords.y + affine[2],
                  affine[3] * textureCoords.x + affine[4] * textureCoords.y + affine[5]);
    vec2 s = p / 2.0 + 0.5;
    vec4 source = vec4(0.0);
    if (s.x >= 0.0 && s.x <= 1.0 && s.y >= 0.0 && s.y <= 1.0) {
        source = texture2D(texture_q1k, vec2(s.x, s.y * sign(flip) + step(flip, 0.0)));
    }
    float fa = source.a + previous.a * (1.0 - source.a);
    if (fa <= 0.0) {
        gl_FragColor = vec4(0.0);
        return;
    }
    vec3 mixed = (1.0 - previous.a) * source.rgb + previous.a * blendColour(previous.rgb, source.rgb);
    vec3 colour = (1.0 - source.a / fa) * previous.rgb + (source.a / fa) * mixed;
    gl_FragColor = vec4(colour * fa, fa);
}
