// The key of the keying effects: a pixel's distance d from the key in the Cb/Cr plane of BT.709
// limited-range YCbCr. Within similarity the pixel turns transparent; over the next smoothness it
// fades back in; within similarity + spill its colour is pulled toward its own grey.
uniform float similarity;
uniform float smoothness;
uniform float spill;

// (R, G, B, 1) to (Y, Cb, Cr, 1), every component 0..1.
const mat4 yuv_mat = mat4(0.182586, -0.100644, 0.439216, 0.0,
                          0.614231, -0.338572, -0.398942, 0.0,
                          0.062007, 0.439216, -0.040274, 0.0,
                          0.062745, 0.501961, 0.501961, 1.0);

vec2 chromaOf(vec3 rgb) { return (yuv_mat * vec4(rgb, 1.0)).yz; }

vec4 applyKey(vec4 c, float d) {
    float base = d - similarity;
    float mask = pow(clamp(base / smoothness, 0.0, 1.0), 1.5);
    float spillAmount = pow(clamp(base / spill, 0.0, 1.0), 1.5);
    float luma = clamp(dot(c.rgb, vec3(0.2126, 0.7152, 0.0722)), 0.0, 1.0);
    return vec4(luma * (1.0 - spillAmount) + c.rgb * spillAmount, c.a * mask);
}
