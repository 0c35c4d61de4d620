// "ADBE Venetian Blinds": stripes of the given width along the direction, anchored on the middle
// line across them; of each stripe the part of width (1 - completion) x width farther from the
// start corner stays. Pixels are gl_FragCoord (y up).
varying highp vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform float completion;
uniform float angle;
uniform float width;
uniform float feather;
uniform highp vec2 startPoint;
uniform highp vec4 corner;

highp float lineDistance(highp vec2 p, highp vec2 p0, highp vec2 direction) {
    highp vec2 v = p - p0;
    return length(v - direction * dot(v, direction));
}

void main() {
    float a = angle * 0.017453292519943;
    highp vec2 d = mat2(cos(a), -sin(a), sin(a), cos(a)) * vec2(0.0, 1.0);
    highp float M = (lineDistance(corner.xy, vec2(0.0), d) + lineDistance(corner.zw, vec2(0.0), d)) * 0.5;
    highp float D = lineDistance(gl_FragCoord.xy, startPoint, d);
    bool visible = D >= M ? mod(D - M, width) >= completion * width
                          : mod(M - D, width) < (1.0 - completion) * width;
    vec4 c = texture2D(texture_q1k, textureCoords);
    gl_FragColor = vec4(c.rgb, visible ? c.a : 0.0);
}
