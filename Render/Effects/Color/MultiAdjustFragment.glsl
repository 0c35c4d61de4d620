// Preceded by LevelsControl.glsl and one "#define" per active step: RED_CHANNEL, GREEN_CHANNEL,
// BLUE_CHANNEL, SHARPEN, HUE, SATURATION, HIGHLIGHTS_SHADOWS, EXPOSURE, BRIGHTNESS, TEMPERATURE,
// CONTRAST. The steps run in that order; nothing is clamped between them.
varying highp vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform float brightness;
uniform float contrast;
uniform float saturation;
uniform float sharpness;
uniform float highlights;
uniform float shadows;
uniform float exposure;
uniform float hueAdjust;
uniform float cct;
uniform vec3 channel;
#ifdef SHARPEN
varying highp vec2 leftTextureCoordinate;
varying highp vec2 rightTextureCoordinate;
varying highp vec2 topTextureCoordinate;
varying highp vec2 bottomTextureCoordinate;
varying float centerMultiplier;
varying float edgeMultiplier;
#endif

const vec3 kLuminance = vec3(0.2125, 0.7154, 0.0721);
const vec3 kTemperatureLuminance = vec3(0.2126, 0.7152, 0.0722);

float push(float x, float k) { return k >= 0.0 ? x + (1.0 - x) * k : x * (1.0 - abs(k)); }

vec4 highlightAndShadow(vec4 c, float s, float h) {
    return vec4(LevelsControl(c.rgb, vec3(-s), vec3(1.0), vec3(h), vec3(0.0), vec3(1.0)), c.a);
}

// The colour of a black body at T kelvin (1000..40000), as a factor per channel.
vec3 colorTemperatureToRGB(float kelvin) {
    float t = clamp(kelvin, 1000.0, 40000.0);
    vec3 m0;
    vec3 m1;
    vec3 m2;
    if (kelvin <= 6500.0) {
        m0 = vec3(0.0, -2902.1955373783176, -8257.7997278925690);
        m1 = vec3(0.0, 1669.5803561666639, 2575.2827530017594);
        m2 = vec3(1.0, 1.3302673723350029, 1.8993753891711275);
    } else {
        m0 = vec3(1745.0425298314172, 1216.6168361476490, -8257.7997278925690);
        m1 = vec3(-2666.3474220535695, -2173.1012343082230, 2575.2827530017594);
        m2 = vec3(0.55995389139931482, 0.70381203140554553, 1.8993753891711275);
    }
    vec3 rgb = clamp(m0 / (vec3(t) + m1) + m2, 0.0, 1.0);
    float u = clamp(1.0 - kelvin / 1000.0, 0.0, 1.0);
    return mix(rgb, vec3(1.0), u * u * (3.0 - 2.0 * u));
}

// Tinted by the temperature (1 - t) 6550 K, at the input's luminance.
vec4 temperatureAdjust(vec4 c, float t) {
    vec3 tinted = c.rgb * colorTemperatureToRGB((1.0 - t) * 6550.0);
    tinted *= dot(c.rgb, kTemperatureLuminance) / max(dot(tinted, kTemperatureLuminance), 1e-5);
    return vec4(tinted, c.a);
}

void main() {
    vec4 c = texture2D(texture_q1k, textureCoords);
#ifdef RED_CHANNEL
    c.r = push(c.r, channel.r);
#endif
#ifdef GREEN_CHANNEL
    c.g = push(c.g, channel.g);
#endif
#ifdef BLUE_CHANNEL
    c.b = push(c.b, channel.b);
#endif
#ifdef SHARPEN
    vec4 bottom = texture2D(texture_q1k, bottomTextureCoordinate);
    vec3 edges = texture2D(texture_q1k, leftTextureCoordinate).rgb +
                 texture2D(texture_q1k, rightTextureCoordinate).rgb +
                 texture2D(texture_q1k, topTextureCoordinate).rgb + bottom.rgb;
    c = vec4(c.rgb * centerMultiplier - edgeMultiplier * edges, bottom.a);
#endif
#ifdef HUE
    float y = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    float i = dot(c.rgb, vec3(0.595716, -0.274453, -0.321263));
    float q = dot(c.rgb, vec3(0.211456, -0.522591, 0.31135));
    float chroma = sqrt(i * i + q * q);
    if (chroma > 0.0) {
        float angle = atan(q, i) - hueAdjust;
        i = chroma * cos(angle);
        q = chroma * sin(angle);
    }
    vec3 yiq = vec3(y, i, q);
    c.rgb = vec3(dot(yiq, vec3(1.0, 0.9563, 0.6210)), dot(yiq, vec3(1.0, -0.2721, -0.6474)),
                 dot(yiq, vec3(1.0, -1.1070, 1.7046)));
#endif
#ifdef SATURATION
    float lum = dot(c.rgb, kLuminance);
    c.rgb = lum + (c.rgb - lum) * saturation;
#endif
#ifdef HIGHLIGHTS_SHADOWS
    c = highlightAndShadow(c, shadows, highlights);
#endif
#ifdef EXPOSURE
    c.rgb = c.rgb * pow(2.0, exposure);
#endif
#ifdef BRIGHTNESS
    c.rgb = c.rgb + brightness;
#endif
#ifdef TEMPERATURE
    c = temperatureAdjust(c, cct);
#endif
#ifdef CONTRAST
    c.rgb = (c.rgb - 0.5) * contrast + 0.5;
#endif
    gl_FragColor = c;
}
