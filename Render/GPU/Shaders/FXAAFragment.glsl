// Fast approximate anti-aliasing, single-pass reduced form: find the edge direction from the
// luma of the diagonal neighbours and blend samples along it, two (A) or four (B); B unless its
// luma leaves the local range. The alpha is the centre sample's.
#define FXAA_REDUCE_MIN (1.0 / 128.0)
#define FXAA_REDUCE_MUL (1.0 / 8.0)
#define FXAA_SPAN_MAX 8.0

uniform sampler2D texture_q1k;
uniform vec2 iResolution;
varying vec2 rgbNW;
varying vec2 rgbNE;
varying vec2 rgbSW;
varying vec2 rgbSE;
varying vec2 rgbM;

void main() {
    const vec3 lumaWeights = vec3(0.299, 0.587, 0.114);
    vec4 centre = texture2D(texture_q1k, rgbM);
    float lumaNW = dot(texture2D(texture_q1k, rgbNW).rgb, lumaWeights);
    float lumaNE = dot(texture2D(texture_q1k, rgbNE).rgb, lumaWeights);
    float lumaSW = dot(texture2D(texture_q1k, rgbSW).rgb, lumaWeights);
    float lumaSE = dot(texture2D(texture_q1k, rgbSE).rgb, lumaWeights);
    float lumaM = dot(centre.rgb, lumaWeights);
    float lumaMin = min(lumaM, min(min(lumaNW, lumaNE), min(lumaSW, lumaSE)));
    float lumaMax = max(lumaM, max(max(lumaNW, lumaNE), max(lumaSW, lumaSE)));

    vec2 dir = vec2(-((lumaNW + lumaNE) - (lumaSW + lumaSE)), (lumaNW + lumaSW) - (lumaNE + lumaSE));
    float dirReduce = max((lumaNW + lumaNE + lumaSW + lumaSE) * (0.25 * FXAA_REDUCE_MUL),
                          FXAA_REDUCE_MIN);
    float rcpDirMin = 1.0 / (min(abs(dir.x), abs(dir.y)) + dirReduce);
    dir = min(vec2(FXAA_SPAN_MAX), max(vec2(-FXAA_SPAN_MAX), dir * rcpDirMin)) / iResolution;

    vec3 rgbA = 0.5 * (texture2D(texture_q1k, rgbM + dir * (1.0 / 3.0 - 0.5)).rgb +
                       texture2D(texture_q1k, rgbM + dir * (2.0 / 3.0 - 0.5)).rgb);
    vec3 rgbB = rgbA * 0.5 + 0.25 * (texture2D(texture_q1k, rgbM - dir * 0.5).rgb +
                                     texture2D(texture_q1k, rgbM + dir * 0.5).rgb);
    float lumaB = dot(rgbB, lumaWeights);
    if (lumaB < lumaMin || lumaB > lumaMax) {
        gl_FragColor = vec4(rgbA, centre.a);
    } else {
        gl_FragColor = vec4(rgbB, centre.a);
    }
}
