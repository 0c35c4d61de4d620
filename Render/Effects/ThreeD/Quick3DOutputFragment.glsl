// Output of the height map (the face function `faceValue` is put in front of main by the
// field): r = the distance to the nearest outline pixel over `distLimit`, signed by the side;
// g = the face value. `screenTexture` is the source picture read through `flip`.
uniform sampler2D t0;
uniform sampler2D screenTexture;
uniform lowp float flip;
uniform vec2 viewSize;
uniform vec2 srcSize;
uniform vec2 origin;
uniform float distLimit;
uniform float mixWidth;
varying vec2 uv;

vec4 sourcePixel(vec2 own) {
    vec2 pos = vec2(own.x, viewSize.y - own.y);
    vec2 q = (pos + origin) / srcSize;
    return texture2D(screenTexture, flip < 0.0 ? q : vec2(q.x, 1.0 - q.y));
}

float edgeMix(float dist) {
    return mixWidth > 0.0 ? smoothstep(0.0, mixWidth, dist) : step(1e-4, dist);
}

float faceValue(vec4 pixel, float m);

void main() {
    vec2 own = gl_FragCoord.xy;
    vec4 current = texture2D(t0, uv);
    float dist = length(current.xy - own);
    float sdf = dist / distLimit * current.z;
    gl_FragColor = vec4(sdf, faceValue(sourcePixel(own), edgeMix(dist)), 1.0, 1.0);
}
