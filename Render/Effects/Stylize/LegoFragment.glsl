varying vec2 textureCoords;
uniform sampler2D videoTexture;
uniform vec2 viewPort;
uniform vec2 gridRes;

const float studRad = 0.3;
const float studHeight = 0.2;
const float studBorder = 0.03;

// The position in bricks and the brick's corner, set by baseXY.
vec2 scaledUv;
vec2 gridC;

vec2 baseXY(vec2 p) {
    scaledUv = p * gridRes;
    gridC = floor(scaledUv);
    return gridC / gridRes;
}

// A stud with a rim and a shadow, and darker bands along two edges, as grey shading (0.5 is
// neutral) that modulates the brick's colour; the picture's alpha passes unchanged.
vec4 brickify(vec4 baseColor) {
    vec2 s = scaledUv - gridC - vec2(0.5);
    float rad = length(s);
    float ppg = viewPort.x / gridRes.x;
    float light = smoothstep(-studRad, studRad, s.y);
    float e = abs(rad - (studRad - 0.5 * studBorder));
    float rimAlpha = e <= 0.5 * studBorder ? 0.5 * clamp(ppg * (0.5 * studBorder - e), 0.0, 1.0)
                                           : 0.0;
    vec4 rimColour = vec4(vec3(light), rimAlpha);
    vec4 rightColour = vec4(vec3(0.3), 0.5 - s.x <= studBorder ? 0.3 : 0.0);
    vec4 bottomColour = vec4(vec3(0.3), 0.5 + s.y <= studBorder ? 0.3 : 0.0);
    vec4 f = vec4(0.5, 0.5, 0.5, 1.0);
    f = mix(f, rimColour, rimColour.a);
    if (abs(s.x) <= studRad - 1.0 / ppg && s.y <= 0.0) {
        float angle = acos(s.x / studRad);
        float yInt = -sin(angle) * studRad;
        float v = 0.5 * smoothstep(0.0, studHeight, (yInt - s.y) * 1.5 * exp(-s.x * s.x));
        float a = s.y <= yInt ? 1.0 : clamp(1.0 - ppg * abs(rad - studRad), 0.0, 1.0);
        f = mix(f, vec4(vec3(v), a), 0.5 * a);
    }
    f = mix(f, rightColour, rightColour.a);
    f = mix(f, bottomColour, bottomColour.a);
    return vec4(baseColor.rgb * 2.0 * f.rgb, baseColor.a);
}

void main() {
    // Bricks counted from the top left; each takes the picture's colour at its corner.
    vec2 coords = baseXY(vec2(textureCoords.x, 1.0 - textureCoords.y));
    gl_FragColor = brickify(texture2D(videoTexture, vec2(coords.x, 1.0 - coords.y)));
}
