// @piece declarations
// The ray marcher of the 3D neon effect (GLSL ES 3.00). In front of these pieces the program
// defines MAX_ARRAY_SIZE (the most copies), MARCH_STEPS (the most sphere-tracing steps of a copy)
// and MARCH_FAR (the farthest a ray travels).
//
// World units are layer pixels. Every copy is the outline of the layer's picture (the zero level
// of the signed field in t0) lying in the plane z = 0 of the copy's own space, thickened into a
// tube of radius outlineSize; transforms[i] takes a world point into copy i's space, whose origin
// is the layer centre. A ray that comes within 1 pixel of a tube shows the tube, lit whiter where
// it faces the viewer; one that misses shows the glow it gathered on its way.
in highp vec2 uv;
out vec4 fragColour;

// The field: r = signed distance to the outline over shapeRange (negative inside), g, b, a = the
// colour of the nearest fully opaque pixel.
uniform highp sampler2D t0;
uniform highp vec2 viewSize;
uniform highp vec2 viewSizeFactor;
uniform highp float shapeRange;
uniform float glowSize;
uniform float glowOpacity;
uniform int zCount;
uniform float outlineSize;
uniform int colorCount;
uniform int colorType;
uniform vec4 userColors[8];
uniform float colorSeed;

struct Camera {
    vec3 eyePos;
    float fov;
};
uniform Camera camera;
uniform mat4 cameraRotation;
uniform mat4 transforms[MAX_ARRAY_SIZE];

float hash(vec2 p) {
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

// @piece field
// The signed distance (layer pixels) at a point q of a copy's plane; t receives the texture
// coordinate it was read at. Beyond the texture the field goes on along the line through its
// last two values toward the border.
float shapeDistance(vec2 q, out vec2 t) {
    t = vec2(q.x * viewSizeFactor.x + 0.5, 1.0 - (q.y * viewSizeFactor.y + 0.5));
    vec2 c = t - 0.5;
    if (abs(c.x) <= 0.5 && abs(c.y) <= 0.5) return texture(t0, t).r * shapeRange;
    vec2 n = normalize(c);
    // From the centre to the border of the unit square along n.
    float e = abs(n.x) > 0.7071 ? 0.5 / abs(n.x) : 0.5 / sqrt(1.0 - n.x * n.x);
    float a = texture(t0, n * (e - 0.01) + 0.5).r;
    float b = texture(t0, n * e + 0.5).r;
    return (b + (length(c) - e) * (b - a) * 100.0) * shapeRange;
}

// The distance from a world point to copy i's tube (negative inside it).
float tubeDistance(vec3 p, mat4 toCopy, out vec2 t) {
    vec4 q = toCopy * vec4(p, 1.0);
    float s = shapeDistance(q.xy, t);
    return length(vec2(abs(s), q.z)) - outlineSize;
}

float tubeDistance(vec3 p, mat4 toCopy) {
    vec2 t;
    return tubeDistance(p, toCopy, t);
}

// @piece march
// What copy i gives the ray from o along d.
vec4 shadeCopy(int i, vec3 o, vec3 d) {
    mat4 toCopy = transforms[i];
    vec3 p = o;
    float travelled = 0.0;
    float nearest = 1e10;
    float core = 0.0;
    float h = 1e10;
    // The colour of the layer's opaque pixel nearest to where the ray came closest.
    vec4 edge = vec4(0.0, 0.0, 0.0, 1.0);
    for (int step = 0; step < MARCH_STEPS; ++step) {
        vec2 t;
        h = tubeDistance(p, toCopy, t);
        nearest = min(h, nearest);
        if (h <= nearest) edge = vec4(texture(t0, t).gba, 1.0);
        core += pow(0.001 / max(h, 1e-6), 0.55) * 5.0;
        travelled += h;
        if (h <= 1.0 || travelled >= MARCH_FAR) break;
        p = o + travelled * d;
    }

    vec4 c = edge;
    float count = float(colorCount);
    float copies = float(zCount);
    if (colorType == 0) {
        c = userColors[i % colorCount];
    } else if (colorType == 1) {
        float k = floor(min(hash(vec2(float(i) / copies, colorSeed)) * count, count - 0.1));
        c = userColors[clamp(int(k), 0, 7)];
    } else if (colorType == 2) {
        if (zCount == 1) {
            c = userColors[0];
        } else {
            float f = float(i) / (copies - 1.0) * (count - 1.0);
            c = mix(userColors[int(floor(f))], userColors[int(ceil(f))], fract(f));
        }
    }

    float x = max(nearest / glowSize + 2.0, 1e-3);
    float glow =
        clamp((4.0 / (x * x) + core * smoothstep(1.0, 10.0, glowSize)) * glowOpacity, 0.0, 1.0);
    if (h >= 1.0) return vec4(c.rgb, glow);

    float d0 = tubeDistance(p, toCopy);
    vec3 n = normalize(vec3(d0 - tubeDistance(p - vec3(1.0, 0.0, 0.0), toCopy),
                            d0 - tubeDistance(p - vec3(0.0, 1.0, 0.0), toCopy),
                            d0 - tubeDistance(p - vec3(0.0, 0.0, 1.0), toCopy)));
    vec3 tube = mix(c.rgb, vec3(1.0), clamp(glowSize / 100.0, 0.0, 1.0));
    return vec4(mix(tube, c.rgb, clamp(1.0 + dot(n, d), 0.0, 1.0)), c.a);
}

// @piece main
void main() {
    vec2 pos = uv * viewSize;
    vec3 d = normalize(vec3(pos.x - viewSize.x * 0.5, pos.y - viewSize.y * 0.5,
                            -(viewSize.y * 0.5) * camera.fov));
    d = normalize((cameraRotation * vec4(d, 0.0)).xyz);
    vec3 o = camera.eyePos;
    o.y = -o.y;
    d.y = -d.y;

    // Copies combine by a lighten blend, which gives the same whichever of two lies in front.
    vec4 result = vec4(0.0);
    for (int i = 0; i < MAX_ARRAY_SIZE; ++i) {
        if (i >= zCount) break;
        vec4 c = shadeCopy(i, o, d);
        if (i == 0) {
            result = c;
            continue;
        }
        float alpha = clamp(result.a + c.a - result.a * c.a, 0.0, 1.0);
        vec3 rgb = (result.a * result.rgb + c.a * c.rgb -
                    result.a * c.a * (result.rgb + c.rgb - max(result.rgb, c.rgb))) /
                   max(alpha, 1e-6);
        result = alpha > 0.0 ? vec4(rgb, alpha) : vec4(0.0);
    }
    fragColour = result.a > 0.0 ? result : vec4(0.0);
}
