// @piece vertex
attribute vec4 avertex;
attribute vec4 atcoord;
uniform lowp float flip;
varying vec2 vtcoord;

void main() {
    gl_Position = vec4(avertex.xy, 0.0, 1.0);
    vtcoord = vec2(atcoord.x, atcoord.y * sign(flip) + step(flip, 0.0));
}
// @piece head
varying vec2 vtcoord;
uniform sampler2D videoTexture;
uniform vec2 viewPort;
// [0].xy the extent point, [1].yz the complex point, [2].x the radius, [2].y the stop count.
uniform vec3 ufrag[3];
uniform vec4 ucolors[11];
uniform float ucolorStops[11];

// Neighbouring stops blend with a smoothstep of their own.
vec4 stopColor(float t, int numColors) {
    vec4 color = ucolors[0];
    for (int i = 1; i < 11; ++i) {
        if (i >= numColors) break;
        color = mix(color, ucolors[i], smoothstep(ucolorStops[i - 1], ucolorStops[i], t));
    }
    return color;
}
// @piece solid
vec4 fillColor(vec2 pt, vec2 extent, vec2 complexPoint, float radius, int numColors) {
    return ucolors[0];
}
// @piece linear
// 0 at the start (complexPoint), 1 at the end (extent), unclamped.
vec4 fillColor(vec2 pt, vec2 extent, vec2 complexPoint, float radius, int numColors) {
    vec2 r = complexPoint - extent;
    float rl = max(length(r), 1e-6);
    float dist = dot(complexPoint - pt, r) / rl;
    return stopColor(dist / rl, numColors);
}
// @piece radial
// From the focal point (extent) to the circle of the radius around complexPoint, along the ray
// through the pixel.
vec4 fillColor(vec2 pt, vec2 extent, vec2 complexPoint, float radius, int numColors) {
    vec2 fd = extent - complexPoint;
    vec2 d = extent - pt;
    float dl = length(d);
    if (dl < 1e-6) return stopColor(0.0, numColors);
    vec2 dn = normalize(vec2(-d.y, d.x));
    float l = dot(fd, dn);
    float p = dot(fd, d) / dl;
    float cut = sqrt(max(radius * radius - l * l, 0.0)) + p;
    return stopColor(cut > 0.0 ? min(1.0, dl / cut) : 1.0, numColors);
}
// @piece sweep
// 0 towards +x, growing clockwise on screen (y grows downwards).
vec4 fillColor(vec2 pt, vec2 extent, vec2 complexPoint, float radius, int numColors) {
    vec2 s = pt - complexPoint;
    highp float index = atan(s.y, s.x) * 0.15915494309;
    return stopColor(clamp(index - floor(index), 0.0, 1.0), numColors);
}
// @piece blendNormal
vec3 BlendFunc(vec3 base, vec3 blend) {
    return blend;
}
// @piece blendMultiply
vec3 BlendFunc(vec3 base, vec3 blend) {
    return base * blend;
}
// @piece blendAdd
vec3 BlendFunc(vec3 base, vec3 blend) {
    return min(base + blend, 1.0);
}
// @piece blendScreen
vec3 BlendFunc(vec3 base, vec3 blend) {
    return 1.0 - (1.0 - base) * (1.0 - blend);
}
// @piece blendOverlay
vec3 BlendFunc(vec3 base, vec3 blend) {
    vec3 dark = vec3(lessThan(base, vec3(0.5)));
    return mix(1.0 - 2.0 * (1.0 - base) * (1.0 - blend), 2.0 * base * blend, dark);
}
// @piece compositeOver
// The fill over the layer, the fill's colour blended with the layer's where the layer is opaque.
vec4 composite(vec4 baseColor, vec4 color) {
    float A = color.a + baseColor.a * (1.0 - color.a);
    if (A <= 0.0) return vec4(0.0);
    float k = color.a / A;
    vec3 mixed = (1.0 - baseColor.a) * color.rgb + baseColor.a * BlendFunc(baseColor.rgb, color.rgb);
    return vec4((1.0 - k) * baseColor.rgb + k * mixed, A);
}
// @piece compositeReplace
vec4 composite(vec4 baseColor, vec4 color) {
    return color;
}
// @piece main
void main() {
    vec4 baseColor = texture2D(videoTexture, vtcoord);
    // Pixels measured downwards from the top edge.
    vec2 pt = vec2(gl_FragCoord.x, viewPort.y - gl_FragCoord.y);
    vec4 color = fillColor(pt, ufrag[0].xy, ufrag[1].yz, ufrag[2].x, int(ufrag[2].y));
    color.a *= baseColor.a;
    gl_FragColor = composite(baseColor, color);
}
