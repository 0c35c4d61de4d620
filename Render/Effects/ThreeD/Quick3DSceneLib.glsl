// The fixed pieces of the Quick3D scene program (GLSL ES 3.00) and the pieces its generated
// model, scene and hit-test functions are made of. Tokens in @...@ are replaced when the
// program text is joined.
// @piece define
in vec2 uv;

const int MAX_MARCHING_STEPS = 255;
// Bounds of the constant loops: noise octaves of the erosion, supersamples per axis, lights of
// one kind.
const int MAX_NOISE_OCTAVES = 12;
const int MAX_AA_SAMPLES = 8;
const int MAX_LIGHTS = 4;
const float MIN_T = 1.0;
const float minR = 0.025;
const float maxR = 0.5;
const float PI = 3.14159265;
const float PI2 = 6.2831853;

#define saturate(x) clamp(x, 0.0, 1.0)
#define sms(a, b, x) smoothstep(a, b, x)
#define transformPoint(m, p) ((m) * vec4(p, 1.0)).xyz

struct CameraData {
    float fov;
    vec3 eyePos;
    mat4 cameraRotation;
};

struct ModelData {
    int index;
    bool enable;
    vec3 minBounds;
    vec3 maxBounds;
    int materialIndex;
    vec2 heightMapSrcSize;
    vec4 heightMapBounds;
    float depth;
    float shapeRange;
    float enableHole;
    float holeThickness;
    float faceHeight;
    float faceGamma;
    float frontCorner;
    float frontType;
    float backCorner;
    float backType;
    float modelRadius;
    vec3 modelSize;
    float modelThickness;
    vec3 bendData;
    int erosionLevel;
    float erosionRadius;
    float erosionValue;
    float erosionSeed;
    mat4 transform;
    mat4 transformInverse;
};

struct ModelHitData {
    vec3 localRo;
    vec3 localRd;
    float tNear;
    float tFar;
    bool hit;
};

struct MapData {
    int index;
    float t_flip;
    float edg_type;
    vec2 size;
    vec2 scale;
    vec2 offset;
};

struct LightData {
    int lightType;
    vec3 color;
    float intensity;
    float outerCutoff;
    float cutoff;
    float castShadow;
    float shadowDarkness;
    float shadowDiffusion;
    vec3 direction;
    vec3 position;
    float radius;
    float attenuationDist;
    int attenuationType;
};

vec3 localPosition;
vec3 localNormal;
vec3 localRd;
ModelHitData hitData1;
ModelHitData hitData2;
// @piece uniform
uniform vec2 viewSize;
uniform lowp float t_flip;
uniform CameraData camera;
uniform ModelData model1;
uniform ModelData model2;
uniform sampler2D modelMap[2];
uniform sampler2D map[4];
uniform float modelMix;
uniform float inverseModelMix;
uniform MapData mapData[4];
uniform LightData pointLights[4];
uniform LightData spotLights[4];
uniform LightData parallelLights[4];
uniform int pointLightCount;
uniform int spotLightCount;
uniform int parallelLightCount;
uniform vec3 ambient;
uniform int enableAntiAlias;
uniform int antiAliasSamples;
uniform float stepFactor;
out vec4 colourOut;
// @piece declare
bool SceneHitTest(vec3 ro, vec3 rd, out float tnear, out float tfar);
float sdfPureModel1(vec3 p, ModelData model);
float sdfPureModel2(vec3 p, ModelData model);
vec2 sdfScene(vec3 p, out vec3 localP1, out vec3 localP2);
vec2 sdfScene(vec3 p);
vec4 materialRender0(vec3 p, vec3 normal, int modelIndex);
vec4 materialRender1(vec3 p, vec3 normal, int modelIndex);
vec4 shadowMatteRender(vec3 p, vec3 normal);
vec4 shadeScene(int index, vec3 p, vec3 normal);
// @piece func
float box(vec3 p, vec3 b) {
    vec3 d = abs(p) - b;
    return length(max(d, 0.0)) + min(max(d.x, max(d.y, d.z)), 0.0);
}

float roundBox(vec3 p, vec3 b, float r) {
    vec3 q = abs(p) - b;
    return length(max(q, 0.0)) + min(max(q.x, max(q.y, q.z)), 0.0) - r;
}

// Axis y, radius s.x, half height s.y.
float cappedCylinder(vec3 p, vec2 s) {
    vec2 d = vec2(length(p.xz) - s.x, abs(p.y) - s.y);
    return min(max(d.x, d.y), 0.0) + length(max(d, 0.0));
}

float torus(vec3 p, vec2 t) {
    return length(vec2(length(p.xz) - t.x, p.y)) - t.y;
}

// Unsigned distance to the rectangle of corners (+-size.x / 2, 0, +-size.y / 2).
float quad(vec3 p, vec2 size) {
    vec2 e = max(abs(p.xz) - size * 0.5, 0.0);
    return length(vec3(e.x, p.y, e.y));
}

float prism(vec3 p, vec2 h, float r) {
    vec3 q = abs(p);
    float c = cappedCylinder(p.xzy, vec2(h.x - 1.5 * r, h.y - r)) - r;
    return max(max(q.z - h.y, max(q.x * 0.866025 + p.y * 0.5, -p.y) - h.x * 0.5), c);
}

// Square base of side w on y = 0, apex at height h.
float pyramid(vec3 p, float h, float w, float r) {
    r = min(min(h, w) * 0.5 - 1.0, r);
    float bx = roundBox(p - vec3(0.0, h, 0.0), vec3(w * 0.5, h, w * 0.5) - r, r);
    w = w - 2.0 * r;
    h = h - 2.0 * r;
    float qd = quad(p + vec3(0.0, r, 0.0), vec2(w, w));
    p = p / w;
    h = h / w;
    float m2 = h * h + 0.25;
    p.xz = abs(p.xz);
    if (p.z > p.x) p.xz = p.zx;
    p.xz -= 0.5;
    vec3 q = vec3(p.z, h * p.y - 0.5 * p.x, h * p.x + 0.5 * p.y);
    float s = max(-q.x, 0.0);
    float t = clamp((q.y - 0.5 * p.z) / (m2 + 0.25), 0.0, 1.0);
    float a = m2 * (q.x + s) * (q.x + s) + q.y * q.y;
    float b = m2 * (q.x + 0.5 * t) * (q.x + 0.5 * t) + (q.y - m2 * t) * (q.y - m2 * t);
    float d2 = min(q.y, -q.x * m2 - q.y * 0.5) > 0.0 ? 0.0 : min(a, b);
    return max(min(sqrt((d2 + q.z * q.z) / m2) * sign(max(q.z, -p.y)) * w - r, qd), bx);
}

// The 2D bevel profile: type 0 chamfers the corner, any other type rounds it.
float clipRect(vec2 p, vec2 c, float r, float type) {
    p = abs(p) - c + vec2(r, r);
    if (p.x >= 0.0 && p.y >= 0.0) {
        if (type < 0.5) {
            float k = min(p.x, r);
            return length(p) - length(vec2(k, r - k));
        }
        return length(p) - r;
    }
    return max(p.x, p.y) - r;
}

float hash(float n) {
    return fract(sin(n) * 158.5453);
}

float noise(vec3 c) {
    vec3 i = floor(c);
    vec3 f = fract(c);
    f = f * f * (3.0 - 2.0 * f);
    float n = i.x + i.y * 157.0 + 113.0 * i.z;
    return mix(mix(mix(hash(n), hash(n + 1.0), f.x), mix(hash(n + 157.0), hash(n + 158.0), f.x),
                   f.y),
               mix(mix(hash(n + 113.0), hash(n + 114.0), f.x),
                   mix(hash(n + 270.0), hash(n + 271.0), f.x), f.y),
               f.z);
}

float fbm(vec3 x, int rep) {
    float sum = 0.0;
    float amp = 0.9;
    float r = float(rep);
    for (int i = 0; i < MAX_NOISE_OCTAVES; ++i) {
        if (i >= rep) break;
        sum += noise(x) * amp;
        x = x + x * r;
        amp = amp / r;
    }
    return sum;
}

// The bend and twist of a model's local space; r = (curvature, bend rotation, twist rate).
vec3 opCurveSpace(vec3 p, vec3 r) {
    float k = abs(r.x) >= 0.00001 ? r.x : 0.00001;
    float s = sign(k);
    vec2 sc = vec2(sin(k), cos(k));
    float cr = cos(r.y);
    float sr = sin(r.y);
    p.xz = vec2(p.x * cr - p.z * sr, p.x * sr + p.z * cr);
    float ra = 0.5 / k;
    p.x = p.x - ra;
    vec2 q = p.xy - 2.0 * sc * max(0.0, dot(sc, p.xy));
    vec3 uvw = vec3(ra - length(q) * s, ra * atan(s * p.y, -s * p.x), p.z);
    float a = r.y + r.z * uvw.y;
    float ca = cos(a);
    float sa = sin(a);
    uvw.zx = vec2(uvw.z * ca - uvw.x * sa, uvw.z * sa + uvw.x * ca);
    return uvw;
}

vec3 opCurveSpaceX(vec3 p, vec3 r) {
    return opCurveSpace(p.yxz, r).yxz;
}

vec3 opCurveSpaceY(vec3 p, vec3 r) {
    return opCurveSpace(p, r);
}

vec3 opCurveSpaceZ(vec3 p, vec3 r) {
    return opCurveSpace(p.xzy, r).xzy;
}

float opSmoothUnion(float d1, float d2) {
    float h = max(modelMix - abs(d1 - d2), 0.0);
    return min(d1, d2) - h * h * 0.25 * inverseModelMix;
}

// d1 taken away from d2.
float opSmoothSubtraction(float d1, float d2) {
    float h = max(modelMix - abs(-d1 - d2), 0.0);
    return max(-d1, d2) + h * h * 0.25 * inverseModelMix;
}

float opSmoothIntersection(float d1, float d2) {
    float h = max(modelMix - abs(d1 - d2), 0.0);
    return max(d1, d2) + h * h * 0.25 * inverseModelMix;
}

// Sampler arrays take constant indices only.
vec4 sampleModelMap(int index, vec2 t) {
    if (index == 0) return textureLod(modelMap[0], t, 0.0);
    return textureLod(modelMap[1], t, 0.0);
}

vec4 getMapColor(int index, vec2 t) {
    if (index <= 0) return textureLod(map[0], t, 0.0);
    if (index == 1) return textureLod(map[1], t, 0.0);
    if (index == 2) return textureLod(map[2], t, 0.0);
    return textureLod(map[3], t, 0.0);
}

vec4 getMapGradColor(int index, vec2 t, vec2 dx, vec2 dy) {
    if (index <= 0) return textureGrad(map[0], t, dx, dy);
    if (index == 1) return textureGrad(map[1], t, dx, dy);
    if (index == 2) return textureGrad(map[2], t, dx, dy);
    return textureGrad(map[3], t, dx, dy);
}

float RGB2Luma(vec3 rgb) {
    return dot(rgb, vec3(0.2125, 0.7154, 0.0721));
}

// The edge mode of a map: below 0.5 none (left as is), below 1.5 repeat, below 2.5 mirror,
// else clamp.
vec2 edgeHandle(vec2 t, float mode) {
    if (mode < 0.5) return t;
    if (mode < 1.5) return fract(t);
    if (mode < 2.5) {
        vec2 f = fract(t);
        return mix(f, 1.0 - f, step(1.0, mod(t, 2.0)));
    }
    return clamp(t, 0.0, 1.0);
}

bool outsideUnit(vec2 t) {
    return any(lessThan(t, vec2(0.0))) || any(greaterThan(t, vec2(1.0)));
}

vec2 flipCoord(vec2 t, float flip) {
    return vec2(t.x, t.y * sign(flip) + step(flip, 0.0));
}

// Map record D at the coordinate t, premultiplied.
vec4 sampleMap(MapData D, vec2 t) {
    vec2 s = t / D.scale - D.offset;
    if (D.edg_type < 0.5 && outsideUnit(s)) return vec4(0.0);
    s = edgeHandle(s, D.edg_type);
    vec4 c = getMapColor(D.index, flipCoord(vec2(s.x, 1.0 - s.y), D.t_flip));
    return vec4(c.rgb * c.a, c.a);
}

vec4 frontMapping(MapData D, vec3 p, vec3 n, float k) {
    vec2 t = (p.xy / D.size) * 0.5 + 0.5;
    t.y = 1.0 - t.y;
    return sampleMap(D, t);
}

vec4 sphereMapping(MapData D, vec3 p, vec3 n, float k) {
    vec3 q = normalize(p);
    return sampleMap(D, vec2(0.5 + atan(q.z, q.x) / (2.0 * PI), 0.5 - asin(q.y) / PI));
}

vec3 mapSpace(vec3 p) {
    vec3 P = (p * 5.0 / viewSize.x) * 0.5 + 0.5;
    P.y = 1.0 - P.y;
    return P;
}

vec4 boxMapping(MapData D, vec3 p, vec3 n, float k) {
    vec3 P = mapSpace(p);
    vec4 x = sampleMap(D, P.yz);
    vec4 y = sampleMap(D, P.zx);
    vec4 z = sampleMap(D, P.xy);
    vec3 w = pow(abs(n), vec3(k));
    return (x * w.x + y * w.y + z * w.z) / max(w.x + w.y + w.z, 1e-5);
}

// The largest (or smallest) component of a and its two following axes.
ivec3 axisOrder(vec3 a, bool largest) {
    vec3 b = largest ? a : -a;
    if (b.x > b.y && b.x > b.z) return ivec3(0, 1, 2);
    if (b.y > b.z) return ivec3(1, 2, 0);
    return ivec3(2, 0, 1);
}

vec4 biplanarSample(MapData D, vec2 t, vec2 dx, vec2 dy) {
    t = edgeHandle(t, D.edg_type);
    vec4 c = getMapGradColor(D.index, flipCoord(t, D.t_flip), dx, dy);
    return vec4(c.rgb * c.a, c.a);
}

vec4 biplanar(MapData D, vec3 p, vec3 n, float k) {
    vec3 P = mapSpace(p);
    vec3 dpdx = dFdx(P);
    vec3 dpdy = dFdy(P);
    vec3 a = abs(n);
    ivec3 ma = axisOrder(a, true);
    ivec3 mi = axisOrder(a, false);
    // Equal components can make the largest and the smallest axis the same one.
    int me0 = clamp(3 - ma.x - mi.x, 0, 2);
    ivec3 me = ivec3(me0, (me0 + 1) - 3 * ((me0 + 1) / 3), (me0 + 2) - 3 * ((me0 + 2) / 3));
    vec2 t1 = vec2(P[ma.y] / D.scale.x - D.offset.x, 1.0 - (P[ma.z] / D.scale.y - D.offset.y));
    vec2 t2 = vec2(P[me.y] / D.scale.x - D.offset.x, 1.0 - (P[me.z] / D.scale.y - D.offset.y));
    if (D.edg_type < 0.5 && outsideUnit(t1)) return vec4(0.0);
    vec2 s = 1.0 / D.scale;
    vec4 x = biplanarSample(D, t1, vec2(dpdx[ma.y], dpdx[ma.z]) * s,
                            vec2(dpdy[ma.y], dpdy[ma.z]) * s);
    vec4 y = biplanarSample(D, t2, vec2(dpdx[me.y], dpdx[me.z]) * s,
                            vec2(dpdy[me.y], dpdy[me.z]) * s);
    vec2 w = vec2(a[ma.x], a[me.x]);
    w = clamp((w - 0.5773) / (1.0 - 0.5773), 0.0, 1.0);
    w = pow(w, vec2(k / 8.0));
    return (x * w.x + y * w.y) / max(w.x + w.y, 1e-5);
}

float parallelAttenuation(LightData l) {
    return l.intensity;
}

float pointAttenuation(LightData l, vec3 p, bool physical) {
    float d = length(l.position - p) / 100.0;
    if (physical) return l.intensity / max(d * d, 1e-6);
    return l.intensity / (1.0 + 0.09 * d + 0.032 * d * d);
}

float spotAttenuation(LightData l, vec3 p, bool physical) {
    float theta = dot(normalize(l.position - p), normalize(-l.direction));
    // A cone without feather has equal cut-offs: a hard edge instead of a division by zero.
    float span = max(l.cutoff - l.outerCutoff, 1e-5);
    return pointAttenuation(l, p, physical) * clamp((theta - l.outerCutoff) / span, 0.0, 1.0);
}

float softShadow(vec3 ro, vec3 rd, float mint, float maxt, float quality) {
    float res = 1.0;
    float t = mint;
    for (int i = 0; i < MAX_MARCHING_STEPS; ++i) {
        float h = sdfScene(ro + rd * t).x;
        res = min(res, quality * h / t);
        t += h;
        if (res < 0.0001 || t > maxt) break;
    }
    return clamp(res, 0.0, 1.0);
}

// 1 where the light reaches p, down to 1 - shadowDarkness in its full shadow.
float shadowFactor(LightData l, vec3 p) {
    if (l.castShadow <= 0.0) return 1.0;
    vec3 dir = l.lightType == 0 ? -l.direction : normalize(l.position - p);
    float s = softShadow(p, dir, 0.001, 10000.0, l.shadowDiffusion);
    s = 1.0 - (1.0 - s) * l.shadowDarkness;
    return mix(1.0, s, l.castShadow);
}

vec4 shadowMatteRender(vec3 p, vec3 normal) {
    float coverage = 0.0;
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        if (i >= parallelLightCount) break;
        coverage += 1.0 - shadowFactor(parallelLights[i], p);
    }
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        if (i >= pointLightCount) break;
        coverage += 1.0 - shadowFactor(pointLights[i], p);
    }
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        if (i >= spotLightCount) break;
        coverage += 1.0 - shadowFactor(spotLights[i], p);
    }
    return vec4(0.0, 0.0, 0.0, coverage);
}

ModelHitData intersectModel(ModelData model, vec3 ro, vec3 rd) {
    ModelHitData h;
    h.localRo = (model.transform * vec4(ro, 1.0)).xyz;
    h.localRd = (model.transform * vec4(rd, 0.0)).xyz;
    vec3 inv = 1.0 / h.localRd;
    vec3 t1 = inv * (model.minBounds - h.localRo);
    vec3 t2 = inv * (model.maxBounds - h.localRo);
    vec3 lo = min(t1, t2);
    vec3 hi = max(t1, t2);
    h.tNear = max(lo.x, max(lo.y, lo.z));
    h.tFar = min(hi.x, min(hi.y, hi.z));
    h.hit = h.tNear <= h.tFar;
    return h;
}

float sdfPureModel(int index, vec3 p) {
    if (index == 0) return sdfPureModel1(p, model1);
    return sdfPureModel2(p, model2);
}

vec4 render(vec2 pos) {
    vec2 xy = vec2(pos.x, viewSize.y - pos.y) - viewSize * 0.5;
    vec3 rd = normalize(vec3(xy, -viewSize.y * 0.5 * camera.fov));
    rd = normalize((camera.cameraRotation * vec4(rd, 0.0)).xyz);
    localRd = rd;
    vec3 ro = camera.eyePos;
    float tnear;
    float tfar;
    if (!SceneHitTest(ro, rd, tnear, tfar)) return vec4(0.0);
    float t = tnear;
    bool found = false;
    int index = 0;
    for (int i = 0; i < MAX_MARCHING_STEPS; ++i) {
        vec3 l1;
        vec3 l2;
        vec2 dt = sdfScene(ro + rd * t, l1, l2);
        if (abs(dt.x) <= MIN_T) {
            found = true;
            index = dt.y >= 0.5 ? 1 : 0;
            localPosition = index == 0 ? l1 : l2;
            break;
        }
        t += max(dt.x, 1.0);
        if (t > tfar) break;
    }
    if (!found) return vec4(0.0);
    vec3 p = ro + rd * t;
    const vec3 e1 = vec3(0.5773, -0.5773, -0.5773);
    const vec3 e2 = vec3(-0.5773, -0.5773, 0.5773);
    const vec3 e3 = vec3(-0.5773, 0.5773, -0.5773);
    const vec3 e4 = vec3(0.5773, 0.5773, 0.5773);
    localNormal = normalize(e1 * sdfPureModel(index, localPosition + e1) +
                            e2 * sdfPureModel(index, localPosition + e2) +
                            e3 * sdfPureModel(index, localPosition + e3) +
                            e4 * sdfPureModel(index, localPosition + e4));
    vec3 normal = normalize(e1 * sdfScene(p + e1).x + e2 * sdfScene(p + e2).x +
                            e3 * sdfScene(p + e3).x + e4 * sdfScene(p + e4).x);
    return shadeScene(index, p, normal);
}

vec4 renderMultisample() {
    vec2 pos = vec2(uv.x, 1.0 - uv.y) * viewSize;
    vec4 c = render(pos);
    float edge = fwidth(length(c));
    if (enableAntiAlias > 0 && edge > 0.01) {
        int n = clamp(antiAliasSamples, 1, MAX_AA_SAMPLES);
        float fn = float(n);
        vec4 sum = vec4(0.0);
        for (int k = 0; k < MAX_AA_SAMPLES * MAX_AA_SAMPLES; ++k) {
            if (k >= n * n) break;
            int row = k / n;
            vec2 D = (vec2(float(k - row * n), float(row)) - (fn - 1.0) * 0.5) / fn;
            sum += render(pos + 2.0 * D);
        }
        c = sum / (fn * fn);
    }
    if (c.a > 0.0) c.rgb = c.rgb / c.a;
    return c;
}
// @piece main
void main() {
    colourOut = renderMultisample();
}
// @piece shade
vec4 shadeScene(int index, vec3 p, vec3 normal) {
    int materialId = index == 0 ? model1.materialIndex : model2.materialIndex;
    if (materialId == 0) return materialRender0(p, normal, index);
    if (materialId == 1) return materialRender1(p, normal, index);
    if (materialId == 2) return shadowMatteRender(p, normal);
    return vec4(0.0);
}
// @piece model-pure
float sdfPureModel@N@(vec3 p, ModelData model) {
    float result = 20000.0;
@BODY@
    return result;
}
// @piece model-data
float sdfModelData@N@(vec3 p, ModelData model) {
    float result = 20000.0;
@BODY@
    return result;
}
// @piece model-call
float sdfModel@N@(vec3 p) {
    return sdfModelData@N@(p, model@N@);
}
// @piece body-2
    result = quad(p, model.modelSize.xy);
// @piece body-3
    result = length(p) - model.modelRadius;
// @piece body-4
    result = box(p, model.modelSize);
// @piece body-5
    result = cappedCylinder(p, vec2(model.modelRadius, model.modelSize.y));
// @piece body-6
    result = torus(p, vec2(model.modelRadius, model.modelThickness));
// @piece body-7
    result = pyramid(p, model.modelSize.y, model.modelSize.x, 0.0);
// @piece body-8
    result = prism(p, model.modelSize.xy, 0.0);
// @piece erode-head
    int level = model.erosionLevel;
    float A = fbm(p * 0.01 + model.erosionSeed, level);
    float B = fbm(p * 0.06 + 1.0 + model.erosionSeed, level + 2);
    float et = clamp(1.0 - 2.0 * A * B, 0.0, 1.0);
    float n = et * et * (3.0 - 2.0 * et) * 0.3;
    float r = model.erosionRadius * maxR + minR;
    float dr = minR;
    float rounded = 0.0;
// @piece erode-tail
    result += abs(result - rounded) * n * model.erosionValue;
// @piece erode-4
    rounded = box(p, model.modelSize - r) - r;
    result = box(p, model.modelSize - dr) - dr;
// @piece erode-5
    vec2 s = vec2(model.modelRadius, model.modelSize.y);
    rounded = cappedCylinder(p, s - r) - r;
    result = cappedCylinder(p, s - dr) - dr;
// @piece erode-7
    rounded = pyramid(p, model.modelSize.y, model.modelSize.x, r);
    result = pyramid(p, model.modelSize.y, model.modelSize.x, 0.0);
    rounded = max(result, rounded);
// @piece erode-8
    rounded = prism(p, model.modelSize.xy, r);
    result = prism(p, model.modelSize.xy, dr);
// @piece layer-head
    vec2 size = max(model.heightMapBounds.zw, vec2(1e-3));
    vec2 texP = p.xy / size + 0.5;
    vec4 h = sampleModelMap(model.index, texP);
    float sdf = h.r * model.shapeRange;
    vec2 eb = abs(texP * size - size * 0.5) - size * 0.5;
    float e = length(max(eb, 0.0)) + min(max(eb.x, eb.y), 0.0);
    if (e > 0.0) sdf = e + sdf;
    float fc = model.frontCorner;
    float bc = model.backCorner;
    float D = model.depth;
    float ft = model.frontType;
    float bt = model.backType;
// @piece layer-solid
    float face = pow(max(h.g, 0.0), model.faceGamma) * model.faceHeight;
    vec2 w = vec2(sdf, abs(p.z) - face);
    float df = min(max(w.x, w.y), 0.0) + length(max(w, 0.0));
    df = max(df, -p.z);
    vec2 q = vec2(max(0.0, sdf), p.z);
    float W = max(fc, bc);
@PROFILE@
    result = min(d, df);
// @piece layer-hole
    vec2 q = vec2(sdf, p.z);
    float W = (max(0.0, model.holeThickness) + 2.0 * max(fc, bc)) / 2.0;
@PROFILE@
    result = d;
// @piece layer-profile
    float d = clipRect(q + vec2(0.0, fc), vec2(W + fc * (1.0 - step(1.0, ft)) * 1.1, fc),
                       fc * (2.0 - ft), ft);
    d = max(d, clipRect(q, vec2(W, fc * 1.1), 0.0, 1.0));
    d = min(d, clipRect(q + vec2(0.0, D * 0.5 + fc), vec2(W, D * 0.5), 0.0, 1.0));
    float bd = clipRect(q + vec2(0.0, D + fc), vec2(W + bc * (1.0 - step(1.0, bt)) * 1.1, bc),
                        bc * (2.0 - bt), bt);
    bd = max(bd, clipRect(q + vec2(0.0, D + fc + bc), vec2(W, bc * 1.1), 0.0, 1.0));
    d = min(d, bd);
// @piece layer-erode-solid
    float De = D + fc + bc;
    vec2 pd = vec2(max(sdf, 0.0), p.z);
    float We = (1.0 + 2.0 * max(fc, bc)) * 0.5;
    rounded = clipRect(pd + vec2(0.0, De * 0.5), vec2(We, De * 0.5), r, 1.0);
// @piece layer-erode-hole
    float De = D + fc + bc;
    vec2 pd = vec2(sdf, p.z);
    float We = (max(1.0, model.holeThickness) + 2.0 * max(fc, bc)) * 0.5;
    rounded = clipRect(pd + vec2(0.0, De * 0.5), vec2(We, De * 0.5), r, 1.0);
// @piece scene-head
vec2 sdfScene(vec3 p, out vec3 localP1, out vec3 localP2) {
    float d = 1e10;
    localP1 = vec3(0.0);
    localP2 = vec3(0.0);
// @piece scene-model
    vec3 p@N@ = transformPoint(model@N@.transform, p);
@BEND@
    localP@N@ = p@N@;
    float m@N@ = sdfModel@N@(p@N@) * stepFactor;
// @piece scene-bend
    p@N@ = opCurveSpace@AXIS@(p@N@, model@N@.bendData);
// @piece scene-both
    d = min(@BLEND@, d);
    return vec2(d, abs(d - m2) < abs(d - m1) ? 1.0 : 0.0);
}
// @piece scene-one
    return vec2(min(d, m@N@), @TAG@);
}
// @piece scene-none
    return vec2(20000.0, -1.0);
}
// @piece scene-short
vec2 sdfScene(vec3 p) {
    vec3 localP1;
    vec3 localP2;
    return sdfScene(p, localP1, localP2);
}
// @piece hit-head
bool SceneHitTest(vec3 ro, vec3 rd, out float tnear, out float tfar) {
    tnear = 100000.0;
    tfar = -100000.0;
    bool hit = false;
    hitData1.hit = false;
    hitData2.hit = false;
// @piece hit-model
    hitData@N@ = intersectModel(model@N@, ro, rd);
    if (hitData@N@.hit) {
        hit = true;
        tnear = min(tnear, hitData@N@.tNear);
        tfar = max(tfar, hitData@N@.tFar);
    }
// @piece hit-tail
    return hit;
}
