// Straight colour `top` laid over straight colour `bottom`: what a paint drawn over a picture
// it reads back (framebuffer fetch) leaves there.
vec4 straightOver(vec4 top, vec4 bottom) {
    float a = top.a + bottom.a * (1.0 - top.a);
    if (a <= 0.0) return top;
    return vec4((top.rgb * top.a + bottom.rgb * bottom.a * (1.0 - top.a)) / a, a);
}
