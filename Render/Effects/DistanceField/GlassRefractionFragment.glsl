// Refraction glass: a ray-marched blob of three merged, wobbling spheres in front of the picture
// refracts it (per channel, for chromatic aberration), reflects a colour or the `map` picture
// and carries an oil-film shimmer from the 20 x 2 colour ramp. Rays that miss the blob show the
// picture times `bgOpacity`.
uniform sampler2D rampMap;
uniform vec2 viewSize;
uniform float disEvolution;
uniform float disStrength;
uniform float offsetStrength;
uniform float disSeed;
uniform float caStrength;
uniform float relStrength;
uniform float relType;
uniform float oilStrength;
uniform float oilEvolution;
uniform float epsilon;
uniform float shapeSize;
uniform float refraction;
uniform float mixStrength;
uniform float bgOpacity;
uniform vec4 relColor;
uniform mat4 transform;

const float MAX_DIST = 300.0;
const int MAX_STEP = 256;

float smin(float a, float b, float k) {
    float h = clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
    return mix(b, a, h) - k * h * (1.0 - h);
}

float scene(vec3 q) {
    q = (transform * vec4(q, 1.0)).xyz;
    float amp = 0.4 * disStrength;
    float d = 1000.0;
    for (int i = 0; i < 3; ++i) {
        float fi = float(i);
        float off = shapeSize * offsetStrength * 3.0;
        vec3 centre = vec3(off * cos(disEvolution + 2.094382 * fi),
                           off * sin(disEvolution + 2.094382 * fi), 0.0);
        vec3 p = q - centre;
        float c = cos(p.y);
        float s = sin(p.y);
        p = vec3(p.x * c - p.z * s, p.y, p.x * s + p.z * c);
        float ran = mix(0.0, (hash(vec2(fi, disSeed)) - 0.5) * 2.0, disStrength);
        float r = shapeSize * (0.5 + 0.5 * (ran + 1.0));
        float factor = 4.0 / r;
        r += amp * sin(p.x * factor + disEvolution) * sin(p.y * factor) * sin(p.z * factor);
        d = smin(d, length(p) - r, mixStrength);
    }
    return d;
}

vec3 sceneNormal(vec3 p) {
    float d = scene(p);
    return normalize(vec3(d - scene(p - vec3(epsilon, 0.0, 0.0)),
                          d - scene(p - vec3(0.0, epsilon, 0.0)),
                          d - scene(p - vec3(0.0, 0.0, epsilon))));
}

// Relaxed sphere tracing; answers the last position, and its distance in `dist`.
vec3 march(vec3 ro, vec3 rd, out float dist) {
    float minDist = 10.0 * epsilon;
    float t = 0.0;
    float d = 0.0;
    float relax = 0.25;
    float lastD = 0.0;
    float lastStep = 0.0;
    vec3 pos = ro;
    for (int i = 0; i < MAX_STEP; ++i) {
        if (t > MAX_DIST) break;
        pos = ro + rd * t;
        d = scene(pos);
        if (relax != 1.0 && lastStep > abs(lastD) + abs(d)) {
            t += (1.0 - relax) * lastStep;
            relax = 1.0;
            continue;
        }
        if (d < minDist) break;
        t += relax * d;
        lastStep = relax * d;
        lastD = d;
    }
    dist = d;
    return pos;
}

vec4 lookup(sampler2D t, vec3 v, float f) {
    vec2 p = v.xy / vec2(viewSize.x / viewSize.y, 1.0) + 0.5;
    p.y = 1.0 - p.y;
    return flipped(t, p, f);
}

float oilField(vec3 p) {
    p *= 2.1276764;
    float ct = oilEvolution / 0.00675;
    for (int i = 1; i <= 114; ++i) {
        float fi = float(i);
        vec3 n;
        n.x = p.x + 0.45 / fi * cos(fi * p.y + ct * 0.3 / 40.0 + 0.23 * fi) - 432.6;
        n.y = p.y + 0.45 / fi * sin(fi * p.x + ct * 0.3 / 50.0 + 0.23 * (fi - 66.0)) + 64.66;
        n.z = p.z + 0.45 / fi * cos(fi * p.x - p.y + ct * 0.1 / 150.0 + 0.23 * (fi + 6.0)) -
              56.0 + ct / 320000.0;
        p = n;
    }
    vec3 c = vec3(0.5 * sin(p.x) + 0.5, 0.5 * sin(p.y) + 0.5, sin(0.8 * p.z) + 0.5);
    return (c.x + c.y + c.z) / 3.0;
}

vec3 iridescence(float v) {
    v = fract(v);
    vec3 c0 = texture2D(rampMap, vec2(v, 0.25)).rgb;
    vec3 c1 = texture2D(rampMap, vec2(v, 0.75)).rgb;
    float bias = smoothstep(0.0, 1.0, 1.0 - fract(20.0 * v));
    return pow(mix(c1, c0, bias), vec3(0.8));
}

vec3 refractOrReflect(vec3 rd, vec3 nor, float ratio, vec3 ref) {
    vec3 r = refract(rd, nor, ratio);
    return dot(r, r) == 0.0 ? ref : r;
}

void main() {
    vec2 coords = 2.0 * uv - 1.0;
    coords.x *= viewSize.x / viewSize.y;
    vec3 ro = vec3(0.0, 0.0, -10.0);
    vec3 w = normalize(-ro);
    vec3 u = normalize(cross(w, vec3(0.0, 1.0, 0.0)));
    vec3 v = cross(u, w);
    vec3 rd = mat3(u, v, w) * normalize(vec3(coords, 2.5));
    float d;
    vec3 hit = march(ro, rd, d);
    vec4 colour = flipped(t0, uv, t_flip);
    if (d < 10.0 * epsilon) {
        vec3 nor = sceneNormal(hit);
        float ior = 0.96 + 0.2 * refraction;
        vec3 eye = normalize(ro - hit);
        float fresnel = pow(1.0 - dot(nor, eye), 2.25);
        fresnel = fresnel + 0.075 * (1.0 - fresnel);
        vec3 ref = reflect(eye, nor);
        vec3 reflected = mix(relColor.rgb, lookup(map, ref, map_flip).rgb, relType);
        vec3 oil = iridescence(oilField(hit)) * oilStrength;
        vec3 rr = refractOrReflect(rd, nor, ior - 0.01 * caStrength, ref);
        vec3 rg = refractOrReflect(rd, nor, ior, ref);
        vec3 rb = refractOrReflect(rd, nor, ior + 0.01 * caStrength, ref);
        vec3 refracted = vec3(lookup(t0, vec3(-rr.xy, rr.z), t_flip).r,
                              lookup(t0, vec3(-rg.xy, rg.z), t_flip).g,
                              lookup(t0, vec3(-rb.xy, rb.z), t_flip).b);
        colour.rgb = mix(refracted, reflected + oil, fresnel * relStrength);
    } else {
        colour *= bgOpacity;
    }
    gl_FragColor = vec4(colour.rgb * colour.a, colour.a);
}
