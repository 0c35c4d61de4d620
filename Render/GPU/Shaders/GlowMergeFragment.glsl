// Weighted sum of up to five pictures: each sample times mk.x plus mk.y (on all four channels).
varying vec2 uv;
uniform vec2 m0;
uniform vec2 m1;
uniform vec2 m2;
uniform vec2 m3;
uniform vec2 m4;
uniform sampler2D t0;
uniform sampler2D t1;
uniform sampler2D t2;
uniform sampler2D t3;
uniform sampler2D t4;

void main() {
    gl_FragColor = texture2D(t0, uv) * m0.x + m0.y + texture2D(t1, uv) * m1.x + m1.y +
                   texture2D(t2, uv) * m2.x + m2.y + texture2D(t3, uv) * m3.x + m3.y +
                   texture2D(t4, uv) * m4.x + m4.y;
}
