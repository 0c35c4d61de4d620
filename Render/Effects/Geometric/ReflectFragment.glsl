// The mirrored picture beyond the floor line, tinted, and faded with the distance r from the
// line: linearly to 0 at R at falloff 0.5, held at full strength up to o above 0.5, gone by
// 2 falloff R below it.
varying highp vec2 uv;
varying highp vec2 pos;
uniform sampler2D texture_q1k;
uniform highp vec2 floorPoint;
uniform highp vec2 sourceSize;
uniform float opacity;
uniform float reflectDistance;
uniform float max_dist;
uniform float falloff;
uniform float angle;
uniform vec4 tintColor;

void main() {
    vec2 g = vec2(cos(radians(angle + 90.0)), sin(radians(angle + 90.0)));
    float r = dot(sourceSize * pos - floorPoint, g);
    float R = max_dist * reflectDistance;
    if (r < -0.1 || r > R) discard;
    float o = abs(falloff - 0.5) / 0.5 * R;
    // At falloff 1 (or no reflected part) R - o is 0: the reflection stays whole up to R.
    float fade = 1.0 - (r - o * step(0.5, falloff)) / max(R - o, 0.0001);
    vec4 c = texture2D(texture_q1k, uv);
    gl_FragColor = vec4(c.rgb * tintColor.rgb, c.a * opacity * clamp(fade, 0.0, 1.0));
}
