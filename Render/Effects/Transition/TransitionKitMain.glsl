highp vec2 computeLensDistortion(highp vec2 uv0, float k) {
    highp vec2 t = uv0 - 0.5;
    return (1.0 + dot(t, t) * k) * t + 0.5;
}

vec4 sampleFlipped(sampler2D picture, highp vec2 at, float flip) {
    return texture2D(picture, vec2(at.x, at.y * sign(flip) + step(flip, 0.0)));
}

// Red, green and blue each through its own distortion: the aberration.
vec4 sampleColor(sampler2D source, highp vec2 uv0, float flip, float k) {
    highp vec2 uvR = uvMode(computeLensDistortion(uv0, k + chromaticAberration), layerMode);
    highp vec2 uvG = uvMode(computeLensDistortion(uv0, k), layerMode);
    highp vec2 uvB = uvMode(computeLensDistortion(uv0, k - chromaticAberration), layerMode);
    vec4 green = sampleFlipped(source, uvG, flip);
    return vec4(sampleFlipped(source, uvR, flip).r, green.g, sampleFlipped(source, uvB, flip).b,
                green.a);
}

// Tint, hue turn (in YIQ), saturation, brightness and contrast; alpha unchanged.
vec4 colorProcess(vec4 c) {
    float L = dot(c.rgb, vec3(0.2125, 0.7154, 0.0721));
    c.rgb = mix(c.rgb, tintColor.rgb * L, tint);
    float Y = dot(c, vec4(0.299, 0.587, 0.114, 0.0));
    float I = dot(c, vec4(0.595716, -0.274453, -0.321263, 0.0));
    float Q = dot(c, vec4(0.211456, -0.522591, 0.31135, 0.0));
    float hue = I == 0.0 ? 0.0 : atan(Q, I);
    float chroma = sqrt(I * I + Q * Q);
    hue -= hueAdjust;
    Q = chroma * sin(hue);
    I = chroma * cos(hue);
    vec3 rgb = vec3(Y + 0.9563 * I + 0.6210 * Q, Y - 0.2721 * I - 0.6474 * Q,
                    Y - 1.1070 * I + 1.7046 * Q);
    c.rgb = mix(vec3(L), rgb, saturation);
    c.rgb += brightness;
    c.rgb = (c.rgb - 0.5) * contrast + 0.5;
    return c;
}

vec4 placedColour(sampler2D source, highp mat3 placement, float flip, float k, highp vec2 pos) {
    highp vec2 at = (placement * vec3(pos, 1.0)).xy;
    highp vec2 uv0 = vec2(at.x / viewPort.x, 1.0 - at.y / viewPort.y);
    if (kOwnTileOnly && abs(floor(uv0.x)) + abs(floor(uv0.y)) > 0.0001) return vec4(0.0);
    return colorProcess(sampleColor(source, uv0, flip, k));
}

void main() {
    highp vec2 pos = vec2(gl_FragCoord.x, viewPort.y - gl_FragCoord.y);
    vec4 startColor = placedColour(previousTexture, transform0, previousFlip, lensDistortion0, pos);
    vec4 endColor = placedColour(nextTexture, transform1, nextFlip, lensDistortion1, pos);
    gl_FragColor = mix(startColor, endColor, factor);
}
