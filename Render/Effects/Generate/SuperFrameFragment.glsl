// "ZE_Super_Frame": the frame or the content picture as it stands.
varying highp vec2 uv;
uniform sampler2D tex;

void main() {
    gl_FragColor = texture2D(tex, uv);
}
