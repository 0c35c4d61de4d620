varying highp vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform float hueAdjust;
uniform float saturation;

const vec3 kRgbToY = vec3(0.299, 0.587, 0.114);
const vec3 kRgbToI = vec3(0.595716, -0.274453, -0.321263);
const vec3 kRgbToQ = vec3(0.211456, -0.522591, 0.31135);
const vec3 kYiqToR = vec3(1.0, 0.9563, 0.6210);
const vec3 kYiqToG = vec3(1.0, -0.2721, -0.6474);
const vec3 kYiqToB = vec3(1.0, -1.1070, 1.7046);
const vec3 kLuminance = vec3(0.2125, 0.7154, 0.0721);

void main() {
    vec4 c = texture2D(texture_q1k, textureCoords);
    float y = dot(c.rgb, kRgbToY);
    float i = dot(c.rgb, kRgbToI);
    float q = dot(c.rgb, kRgbToQ);
    // atan(0, 0) is undefined: a grey pixel has no hue to turn.
    float chroma = sqrt(i * i + q * q);
    if (chroma > 0.0) {
        float angle = atan(q, i) - hueAdjust;
        i = chroma * cos(angle);
        q = chroma * sin(angle);
    }
    vec3 yiq = vec3(y, i, q);
    vec3 rgb = vec3(dot(yiq, kYiqToR), dot(yiq, kYiqToG), dot(yiq, kYiqToB));
    float lum = dot(rgb, kLuminance);
    gl_FragColor = vec4(lum + (rgb - lum) * saturation, c.a);
}
