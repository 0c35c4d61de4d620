// Kind 0: a smooth ramp of width feather behind the edge.
vec4 transition(highp vec2 pixel, highp float maxDist, highp float dist) {
    vec4 c = texture2D(t0, uv);
    highp float D = (maxDist + feather) * completion;
    float a = feather == 0.0 ? step(maxDist * completion, dist) : smoothstep(D - feather, D, dist);
    return vec4(c.rgb, c.a * a);
}
