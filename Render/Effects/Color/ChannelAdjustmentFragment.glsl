varying highp vec2 textureCoords;
uniform sampler2D texture_q1k;
uniform vec3 channel;
uniform float saturation;

// A positive amount pushes the channel toward 1, a negative one toward 0.
float push(float x, float k) { return k >= 0.0 ? x + (1.0 - x) * k : x * (1.0 - abs(k)); }

void main() {
    vec4 c = texture2D(texture_q1k, textureCoords);
    vec3 rgb = vec3(push(c.r, channel.r), push(c.g, channel.g), push(c.b, channel.b));
    float lum = dot(rgb, vec3(0.2125, 0.7154, 0.0721));
    gl_FragColor = vec4(lum + (rgb - lum) * saturation, c.a);
}
