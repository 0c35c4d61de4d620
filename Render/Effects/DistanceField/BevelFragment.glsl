// The bevel's lighting: the height map (`heightMap`: height in g, coverage in a) gives a normal
// per pixel (a Sobel of mirrored taps); mapColor (appended, by BEVEL_MAP 1..5) the albedo, read
// displaced by the height; two lights (point or directional) and an ambient term shade it with
// GGX distribution, Smith geometry and Schlick Fresnel. Alpha is the height map's.
varying vec2 uv;
varying vec2 steps;
uniform sampler2D heightMap;
uniform sampler2D colorMap;
uniform lowp float flip;
uniform vec4 solidColor;
uniform float mapSize;
uniform float mapEvolution;
uniform float lt1;
uniform float specStrength1;
uniform float lt2;
uniform float specStrength2;
uniform float ambientStrength;
uniform float darkenStrength;
uniform float metallic;
uniform float roughness;
uniform float bevelHeight;
uniform vec3 lp1;
uniform vec3 ltarget1;
uniform vec3 lp2;
uniform vec3 ltarget2;
uniform vec4 specColor1;
uniform vec4 specColor2;

const float PI = 3.14159265359;
// The most refinement steps of the liquid patterns (their count grows as Map Size falls).
const int kMaxLiquidSteps = 256;

vec2 uvMap(vec2 p) {
    vec2 f = abs(fract(p));
    vec2 g = floor(p);
    return mix(f, 1.0 - f, mod(g, 2.0));
}

float bumpFunc(vec2 p) {
    vec4 s = texture2D(heightMap, vec2(p.x, 1.0 - p.y));
    return abs(mix(s.r, s.g, s.b));
}

float h(vec2 uv2, float i, float j) {
    return bumpFunc(uvMap(vec2(uv2.x - i * steps.x, uv2.y + j * steps.y)));
}

vec4 normalInfo() {
    vec2 uv2 = vec2(uv.x, 1.0 - uv.y);
    float dx = 3.0 * h(uv2, 1.0, 1.0) + 10.0 * h(uv2, 1.0, 0.0) + 3.0 * h(uv2, 1.0, -1.0) -
               3.0 * h(uv2, -1.0, 1.0) - 10.0 * h(uv2, -1.0, 0.0) - 3.0 * h(uv2, -1.0, -1.0);
    float dy = 3.0 * h(uv2, 1.0, 1.0) + 10.0 * h(uv2, 0.0, 1.0) + 3.0 * h(uv2, -1.0, 1.0) -
               3.0 * h(uv2, 1.0, -1.0) - 10.0 * h(uv2, 0.0, -1.0) - 3.0 * h(uv2, -1.0, -1.0);
    return vec4(normalize(vec3(-dx, dy, -1.0)), bumpFunc(uv2));
}

vec3 mapColor(vec2 pos);

vec3 light(float type, vec3 P, vec3 T, vec3 C, float s, vec3 X, vec3 N, vec3 V, vec3 F0,
           vec3 albedo) {
    vec3 ld = mix(P - X, P - T, type);
    vec3 L = normalize(ld);
    vec3 H = normalize(V + L);
    float d = length(ld);
    float attenuation = dot(albedo, vec3(0.2125, 0.7154, 0.0721)) * s / (d * d * d);
    vec3 radiance = C * attenuation;
    float a = roughness * roughness;
    float a2 = a * a;
    float NdotH = max(dot(N, H), 0.0);
    float q = NdotH * NdotH * (a2 - 1.0) + 1.0;
    float D = a2 / (PI * q * q);
    float k = (roughness + 1.0) * (roughness + 1.0) / 8.0;
    float NdotV = max(dot(N, V), 0.0);
    float NdotL = max(dot(N, L), 0.0);
    float G = NdotV / (NdotV * (1.0 - k) + k) * (NdotL / (NdotL * (1.0 - k) + k));
    vec3 F = F0 + (1.0 - F0) * pow(max(1.0 - max(dot(H, V), 0.0), 0.0), 5.0);
    vec3 specular = D * G * F / (4.0 * NdotV * NdotL + 0.001);
    vec3 kD = (1.0 - F) * (1.0 - metallic);
    return (kD * albedo / PI + specular) * radiance * NdotL;
}

void main() {
    vec4 sdf = texture2D(heightMap, uv);
    float lightFactor = mix(0.8 * (1.0 - darkenStrength), 1.0, sdf.b);
    vec4 info = normalInfo();
    vec3 sp = vec3(uv.x, 1.0 - uv.y, 0.0);
    vec3 camera = vec3(0.5, 0.5, -1.0);
    vec3 albedo = mapColor(sp.xy - info.w * info.xy * bevelHeight);
    vec3 N = info.xyz;
    vec3 V = normalize(camera - sp);
    vec3 F0 = mix(vec3(0.04), vec3(1.0), metallic);
    vec3 Lo = light(lt1, lp1, ltarget1, specColor1.rgb, specStrength1 * lightFactor, sp, N, V, F0,
                    albedo) +
              light(lt2, lp2, ltarget2, specColor2.rgb, specStrength2 * lightFactor, sp, N, V, F0,
                    albedo);
    vec3 ambient = ambientStrength * lightFactor * albedo;
    gl_FragColor = vec4(clamp(ambient + Lo, 0.0, 1.0), sdf.a);
}

vec3 liquid(vec2 pos) {
    vec2 q = 7.0 * (pos - vec2(0.5));
    float level = 44.4 - 4.0 * mapSize;
    float i = 1.0;
    for (int n = 0; n < kMaxLiquidSteps; ++n) {
        if (i >= level) break;
        vec2 o;
        o.x = q.x + (0.5 / i) * cos(i * q.y + 0.297 * mapEvolution + 0.03 * i) + 1.3;
        o.y = q.y + (0.5 / i) * cos(i * q.x + 0.414 * mapEvolution + 0.03 * (i + 10.0)) + 1.9;
        q = o;
        i *= 1.1;
    }
    return vec3(0.5 * sin(3.0 * q.x) + 0.5, 0.5 * sin(3.0 * q.y) + 0.5,
                sin(1.3 * q.x + 1.7 * q.y));
}

vec3 mapColor(vec2 pos) {
#if BEVEL_MAP == 2
    vec2 t = uvMap(pos);
    t.y = 1.0 - t.y;
    return texture2D(colorMap, vec2(t.x, t.y * sign(flip) + step(flip, 0.0))).rgb;
#elif BEVEL_MAP == 3 || BEVEL_MAP == 4
    vec3 col = liquid(pos);
    float f = 0.43 * (col.x + col.y + col.z);
#if BEVEL_MAP == 3
    return vec3(f + 0.6, 0.2 + 0.75 * f, 0.2);
#else
    return vec3(0.35 * f + 0.4, 0.25 * f, 0.5);
#endif
#elif BEVEL_MAP == 5
    vec2 p = 2.0 * pos - vec2(1.0);
    float level = 44.0 - float(int(4.0 * mapSize));
    for (int n = 1; n < kMaxLiquidSteps; ++n) {
        float i = float(n);
        if (i >= level) break;
        vec2 newp;
        newp.x = p.x + (0.5 / i) * cos(i * p.y + mapEvolution * 11.0 / 37.0 + 0.03 * i) + 1.3;
        newp.y = p.y + (0.5 / i) * cos(i * p.x + mapEvolution * 17.0 / 41.0 + 0.03 * (i + 10.0)) +
                 1.9;
        p = newp;
    }
    return vec3(0.5 * sin(3.0 * p.x) + 0.5, 0.5 * sin(3.0 * p.y) + 0.5,
                sin(1.3 * p.x + 1.7 * p.y));
#else
    return solidColor.rgb;
#endif
}
