varying highp vec2 TexCoord;
uniform sampler2D t0;
uniform float flip;
uniform float Threshold;

void main() {
    vec4 c = texture2D(t0, vec2(TexCoord.x, TexCoord.y * sign(flip) + step(flip, 0.0)));
    float grey = 0.2965 * c.r + 0.5856 * c.g + 0.1179 * c.b;
    float v = grey >= Threshold ? 1.0 : 0.0;
    gl_FragColor = vec4(v, v, v, c.a);
}
