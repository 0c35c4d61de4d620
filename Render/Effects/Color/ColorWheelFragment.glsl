varying highp vec2 uv;
uniform sampler2D map;
uniform vec3 m_liftAdjust;
uniform vec3 m_gainAdjust;
uniform vec3 m_invGammaAdjust;

const float FLT_EPSILON = 1.1920929e-7;

vec3 PositivePow(vec3 base, vec3 power) { return pow(max(abs(base), vec3(FLT_EPSILON)), power); }

vec3 saturate(vec3 v) { return clamp(v, 0.0, 1.0); }

vec3 LiftGammaGainLDR(vec3 c, vec3 lift, vec3 invgamma, vec3 gain) {
    c = saturate(PositivePow(saturate(c), invgamma));
    return gain * c + lift * (1.0 - c);
}

void main() {
    vec4 c = texture2D(map, uv);
    gl_FragColor = vec4(LiftGammaGainLDR(c.rgb, m_liftAdjust, m_invGammaAdjust, m_gainAdjust), c.a);
}
