// An outline of the layer's shape (the alpha of `layerResultTexture`) drawn on the running
// picture (`previousTexture`) and blended with the background (`layerPreviousTexture`, read
// through `flip`) by strokeBlend, defined after this text from the style's blend mode. The
// shape's alpha is sampled on a circle of 32 points of radius WIDTH texture pixels (half of it
// for a centred stroke) around each pixel. `strokePosition`: 1 outside, 2 inside, 3 centred;
// other values draw no stroke. `color`.a is the opacity.
varying highp vec2 textureCoords;
uniform sampler2D layerResultTexture;
uniform sampler2D layerPreviousTexture;
uniform sampler2D previousTexture;
uniform vec4 color;
uniform float hasPrevious;
uniform float WIDTH;
uniform highp vec2 iResolution;
uniform int strokePosition;
uniform lowp float flip;

const int kCirclePoints = 32;
const float kTurn = 6.2831852;

vec3 strokeBlend(vec3 base, vec3 blend);

float sampleAlpha(float angle, float width) {
    highp vec2 offset = vec2(width * cos(angle), width * sin(angle));
    highp vec2 point = clamp((textureCoords * iResolution + offset) / iResolution, 0.0, 1.0);
    return texture2D(layerResultTexture, point).a;
}

void main() {
    float alpha = texture2D(layerResultTexture, textureCoords).a;
    vec4 O = texture2D(previousTexture, textureCoords);
    float w = strokePosition == 3 ? WIDTH * 0.5 : WIDTH;
    float minA = alpha;
    float maxA = alpha;
    for (int i = 0; i < kCirclePoints; ++i) {
        float s = sampleAlpha(float(i) * kTurn / float(kCirclePoints), w);
        minA = min(minA, s);
        maxA = max(maxA, s);
    }
    vec4 S = vec4(0.0);
    if (strokePosition == 3) {
        if (maxA > 0.0 && minA < 0.99) S = color;
    } else if (strokePosition == 1) {
        float f = alpha + (1.0 - alpha) * color.a;
        if (maxA > 0.0 && f > 0.0) {
            S = vec4((1.0 - alpha / f) * color.rgb + (alpha / f) * O.rgb, f);
        }
    } else if (strokePosition == 2) {
        if (alpha > 0.0 && minA < 0.99) S = vec4(color.rgb, alpha * color.a);
    }
    if (S.a == 0.0) {
        gl_FragColor = O;
    } else if (hasPrevious > 0.0) {
        vec4 P = texture2D(layerPreviousTexture,
                           vec2(textureCoords.x, textureCoords.y * sign(flip) + step(flip, 0.0)));
        gl_FragColor = vec4((1.0 - P.a) * S.rgb + P.a * strokeBlend(P.rgb, S.rgb), S.a);
    } else {
        gl_FragColor = S;
    }
}
