// The god rays' bright pass, drawn into the ray box (`viewSize` texels, the picture at `offset`
// inside it, `srcSize` texels large): the picture's colour kept by a soft luma threshold,
// premultiplied and scaled by 0.001 so that the ray sums stay small. Outside the picture its
// edge repeats.
varying highp vec2 uv;
uniform sampler2D sourceTexture;
uniform highp vec2 srcSize;
uniform highp vec2 offset;
uniform highp vec2 viewSize;
uniform float threshold;
uniform float thresholdSmooth;

const vec3 lumaWeight = vec3(0.2125, 0.7154, 0.0721);

void main() {
    highp vec2 p = uv * viewSize - offset;
    vec4 col = texture2D(sourceTexture, clamp(p / srcSize, 0.0, 1.0));
    float k = 1.0 - threshold;
    float low = (1.0 - thresholdSmooth) * k;
    float high = k + (1.0 - k) * thresholdSmooth;
    col.a = col.a * smoothstep(low, high, dot(col.rgb, lumaWeight));
    col.rgb = col.rgb * col.a;
    gl_FragColor = col * 0.001;
}
