// The layer's own picture over the reflection: cut at the floor line (full 0), or whole.
varying highp vec2 uv;
varying highp vec2 pos;
uniform sampler2D texture_q1k;
uniform highp vec2 floorPoint;
uniform highp vec2 sourceSize;
uniform float angle;
uniform int full;

void main() {
    vec2 g = vec2(cos(radians(angle - 90.0)), sin(radians(angle - 90.0)));
    float r = dot(sourceSize * pos - floorPoint, g);
    if (full == 0 && r < -0.1) discard;
    gl_FragColor = texture2D(texture_q1k, uv);
}
