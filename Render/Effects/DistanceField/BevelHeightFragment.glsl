// The bevel's height map from the flood: the distance to the nearest transparent pixel over the
// limit, raised to `gamma`, rising from 0 at `startClip` to 1 (red and green); blue 1; alpha the
// height's coverage past `edgeClip` (soft over `edgeFeather`) times the picture's alpha.
varying vec2 uv;
uniform sampler2D t0;
uniform sampler2D screenTexture;
uniform lowp float flip;
uniform float distLimit;
uniform float gamma;
uniform float startClip;
uniform float edgeClip;
uniform float edgeFeather;

// smoothstep that stays a step when both edges meet.
float edgeStep(float e0, float e1, float x) {
    if (e1 <= e0) return step(e0, x);
    return smoothstep(e0, e1, x);
}

void main() {
    vec4 pixel = texture2D(screenTexture, vec2(uv.x, uv.y * sign(flip) + step(flip, 0.0)));
    vec4 current = texture2D(t0, uv);
    float dist = length(current.xy - gl_FragCoord.xy) / distLimit;
    dist = pow(dist, gamma);
    float sdf = edgeStep(startClip, 1.0, dist);
    float alpha = edgeStep(edgeClip, edgeClip + (1.0 - edgeClip) * edgeFeather, sdf) * pixel.a;
    gl_FragColor = vec4(sdf, sdf, 1.0, alpha);
}
