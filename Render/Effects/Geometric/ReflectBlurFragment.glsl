// The reflection blurred more and more with the distance from the floor line: style 1 one-sided
// along the line's normal, style 2 two-sided along the line. Taps weigh alike; at most 40 per
// side, spread over the whole blur length.
varying highp vec2 uv;
varying highp vec2 pos;
uniform sampler2D texture_q1k;
uniform highp vec2 floor_pos;
uniform highp vec2 viewSize;
uniform float max_dist;
uniform float angle;
uniform float amount;
uniform float offset;
uniform float falloff;
uniform int style;

const int kMaxTaps = 40;

vec4 blur(vec2 direction, float strength, bool twoSided) {
    float blurLength = floor(strength * max_dist);
    float taps = min(blurLength, float(kMaxTaps));
    if (taps <= 0.0) return texture2D(texture_q1k, uv);
    vec3 colour = vec3(0.0);
    float alpha = 0.0;
    float count = 0.0;
    vec2 stride = direction * (blurLength / taps) / viewSize;
    for (int i = 0; i < kMaxTaps; ++i) {
        if (float(i) >= taps) break;
        vec4 c = texture2D(texture_q1k, uv + stride * float(i));
        colour += c.rgb * c.a;
        alpha += c.a;
        count += 1.0;
        if (twoSided) {
            c = texture2D(texture_q1k, uv - stride * float(i));
            colour += c.rgb * c.a;
            alpha += c.a;
            count += 1.0;
        }
    }
    // Where every tap is transparent there is no colour to average.
    return vec4(alpha > 0.0 ? colour / alpha : vec3(0.0), alpha / count);
}

void main() {
    vec2 g = vec2(cos(radians(angle + 90.0)), -sin(radians(angle + 90.0)));
    vec2 p = viewSize * pos * 0.5;
    float r = dot(p - floor_pos, g);
    if (r < -0.1) discard;
    float q = abs(falloff - 0.5) / 0.5 * max_dist;
    float ratio = (r - q * step(0.5, falloff)) / max(max_dist - q, 0.0001) + offset;
    float f = falloff > 0.5 ? 1.0 : 2.5;
    ratio = amount * step(0.0, ratio) * f * ratio;
    if (style == 1) {
        gl_FragColor = blur(g, ratio, false);
    } else {
        gl_FragColor = blur(vec2(cos(radians(angle)), sin(radians(angle))), ratio, true);
    }
}
