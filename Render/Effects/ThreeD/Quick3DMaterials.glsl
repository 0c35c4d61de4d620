// The material pieces of the Quick3D scene program: per piece its records (-define), its
// forward declarations (-declare), the functions both materials share (-func) and the render
// function of one material (-main, @I@ the material index; @BASE@, @METALLIC@ and @ROUGHNESS@
// the sources of those values).
// @piece phong-define
struct PhongMaterialData {
    int baseColorType;
    vec4 baseColor;
    float shininess;
};

struct PhongLightRenderData {
    LightData lightData;
    vec3 albedo;
    float shininess;
    vec3 worldPos;
    vec3 V;
    vec3 N;
};
// @piece phong-func
vec3 phongLightRender(PhongLightRenderData d) {
    LightData l = d.lightData;
    vec3 L;
    float radiance;
    if (l.lightType == 0) {
        L = normalize(-l.direction);
        radiance = parallelAttenuation(l);
    } else if (l.lightType == 2) {
        L = normalize(l.position - d.worldPos);
        radiance = pointAttenuation(l, d.worldPos, false);
    } else {
        L = normalize(l.position - d.worldPos);
        radiance = spotAttenuation(l, d.worldPos, false);
    }
    vec3 H = normalize(d.V + L);
    vec3 diffuse = max(dot(L, d.N), 0.0) * d.albedo;
    float specular = ((d.shininess + 2.0) / (2.0 * PI)) * pow(max(0.0, dot(d.N, H)), d.shininess);
    return (diffuse + l.color * specular) * radiance;
}
// @piece phong-main
vec4 blinnPhongRender@I@(vec3 p, vec3 normal) {
    PhongLightRenderData d;
    d.albedo = @BASE@;
    d.shininess = phongMaterial@I@.shininess;
    d.worldPos = p;
    d.N = normal;
    d.V = normalize(camera.eyePos - p);
    vec3 Lo = vec3(0.0);
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        if (i >= parallelLightCount) break;
        d.lightData = parallelLights[i];
        Lo += phongLightRender(d) * shadowFactor(parallelLights[i], p);
    }
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        if (i >= pointLightCount) break;
        d.lightData = pointLights[i];
        Lo += phongLightRender(d) * shadowFactor(pointLights[i], p);
    }
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        if (i >= spotLightCount) break;
        d.lightData = spotLights[i];
        Lo += phongLightRender(d) * shadowFactor(spotLights[i], p);
    }
    return vec4(ambient * d.albedo + Lo, 1.0);
}
// @piece pbr-define
struct PBRMaterialData {
    int baseColorType;
    vec4 baseColor;
    int metallicType;
    float metallic;
    int roughnessType;
    float roughness;
    int aoType;
    float ao;
};

struct PBRLightRenderData {
    LightData lightData;
    vec3 albedo;
    float metallic;
    float roughness;
    float ao;
    vec3 worldPos;
    vec3 V;
    vec3 N;
    vec3 F0;
};
// @piece pbr-declare
vec3 pbrLightRender(PBRLightRenderData d);
// @piece pbr-func
float pbrGeometry(float x, float k) {
    return x / (x * (1.0 - k) + k);
}

vec3 pbrLightRender(PBRLightRenderData d) {
    LightData l = d.lightData;
    vec3 L;
    vec3 radiance;
    if (l.lightType == 0) {
        L = normalize(-l.direction);
        radiance = l.color * 15.0 * parallelAttenuation(l);
    } else if (l.lightType == 2) {
        L = normalize(l.position - d.worldPos);
        radiance = l.color * 150.0 * pointAttenuation(l, d.worldPos, true);
    } else {
        L = normalize(l.position - d.worldPos);
        radiance = l.color * 150.0 * spotAttenuation(l, d.worldPos, true);
    }
    vec3 H = normalize(d.V + L);
    float a = d.roughness * d.roughness;
    float a2 = a * a;
    float nh = max(dot(d.N, H), 0.0);
    float den = nh * nh * (a2 - 1.0) + 1.0;
    float ndf = a2 / (PI * den * den);
    float k = (d.roughness + 1.0) * (d.roughness + 1.0) / 8.0;
    float nv = max(dot(d.N, d.V), 0.0);
    float nl = max(dot(d.N, L), 0.0);
    float g = pbrGeometry(nv, k) * pbrGeometry(nl, k);
    vec3 F = d.F0 + (1.0 - d.F0) * pow(clamp(1.0 - max(dot(H, d.V), 0.0), 0.0, 1.0), 5.0);
    vec3 specular = ndf * g * F / (4.0 * nv * nl + 0.0001);
    vec3 kD = (vec3(1.0) - F) * (1.0 - d.metallic);
    return (kD * d.albedo / PI + specular) * radiance * nl;
}
// @piece pbr-main
vec4 pbrRender@I@(vec3 p, vec3 normal) {
    PBRLightRenderData d;
    d.albedo = pow(max(@BASE@, vec3(0.0)), vec3(2.2));
    d.metallic = @METALLIC@;
    d.roughness = @ROUGHNESS@;
    d.ao = pbrMaterial@I@.ao;
    d.worldPos = p;
    d.N = normal;
    d.V = normalize(camera.eyePos - p);
    d.F0 = mix(vec3(0.04), d.albedo, d.metallic);
    vec3 Lo = vec3(0.0);
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        if (i >= parallelLightCount) break;
        d.lightData = parallelLights[i];
        Lo += pbrLightRender(d) * shadowFactor(parallelLights[i], p);
    }
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        if (i >= pointLightCount) break;
        d.lightData = pointLights[i];
        Lo += pbrLightRender(d) * shadowFactor(pointLights[i], p);
    }
    for (int i = 0; i < MAX_LIGHTS; ++i) {
        if (i >= spotLightCount) break;
        d.lightData = spotLights[i];
        Lo += pbrLightRender(d) * shadowFactor(spotLights[i], p);
    }
    vec3 amb = ambient * d.albedo * d.ao;
    return vec4(pow(max(amb + Lo, vec3(0.0)), vec3(1.0 / 2.2)), 1.0);
}
// @piece depth-define
struct DepthMaterial {
    vec4 colors[8];
    float colorStops[8];
    int numColors;
    int coordType;
    vec3 origin;
    vec3 direction;
    float near;
    float far;
    float intensity;
    int type;
};
// @piece depth-func
// An empty span (near = far) counts as the smallest one, not as a division by zero.
float depthSpan(float near, float far) {
    float span = far - near;
    return abs(span) < 1e-5 ? 1e-5 : span;
}

float vectorLinearDepth(vec3 pos, vec3 origin, vec3 n, float near, float far) {
    return (dot(n, pos - origin) - near) / depthSpan(near, far);
}

float vectorSphericalDepth(vec3 pos, vec3 origin, float near, float far) {
    return (length(pos - origin) - near) / depthSpan(near, far);
}
// @piece depth-main
vec3 depthRender@I@(vec3 color_o, vec3 worldPos, int modelIndex) {
    float depth;
    if (depthMaterial@I@.type == 2) {
        depth = vectorSphericalDepth(worldPos, camera.eyePos, depthMaterial@I@.near,
                                     depthMaterial@I@.far);
    } else {
        vec3 pos = depthMaterial@I@.coordType == 1 ? localPosition : worldPos;
        if (depthMaterial@I@.type == 0) {
            depth = vectorLinearDepth(pos, depthMaterial@I@.origin, depthMaterial@I@.direction,
                                      depthMaterial@I@.near, depthMaterial@I@.far);
        } else {
            depth = vectorSphericalDepth(pos, depthMaterial@I@.origin, depthMaterial@I@.near,
                                         depthMaterial@I@.far);
        }
    }
    float u = clamp(depth, 0.0, 1.0);
    vec4 colour = depthMaterial@I@.colors[0];
    for (int k = 1; k < 8; ++k) {
        if (k >= depthMaterial@I@.numColors) break;
        colour = mix(colour, depthMaterial@I@.colors[k],
                     smoothstep(depthMaterial@I@.colorStops[k - 1],
                                depthMaterial@I@.colorStops[k], u));
    }
    return mix(color_o, colour.rgb, depthMaterial@I@.intensity);
}
// @piece fresnel-define
struct FresnelMaterial {
    vec4 color;
    float scale;
    float factor;
    float intensity;
};
// @piece fresnel-main
vec3 fresnelRender@I@(vec3 color_o, vec3 view, vec3 normal) {
    float f = clamp(0.1 + fresnelMaterial@I@.scale *
                              pow(abs(fresnelMaterial@I@.factor + dot(view, normal)),
                                  fresnelMaterial@I@.intensity),
                    0.0, 1.0);
    return color_o * (1.0 - f) + fresnelMaterial@I@.color.rgb * f;
}
// @piece reflect-define
struct ReflectMaterial {
    float intensity;
};
// @piece material-head
vec4 materialRender@I@(vec3 p, vec3 normal, int modelIndex) {
    vec4 outColor = vec4(0.0, 0.0, 0.0, 1.0);
// @piece material-phong
    outColor = blinnPhongRender@I@(p, normal);
// @piece material-pbr
    outColor = pbrRender@I@(p, normal);
// @piece material-depth
    outColor.rgb = depthRender@I@(outColor.rgb, p, modelIndex);
// @piece material-fresnel
    outColor.rgb = fresnelRender@I@(outColor.rgb, normalize(p - camera.eyePos), normal);
// @piece material-tail
    return outColor;
}
