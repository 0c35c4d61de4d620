// Kind 1: stripes of width featherSize that shrink away inside the feather band.
vec4 transition(highp vec2 pixel, highp float maxDist, highp float dist) {
    vec4 c = texture2D(t0, uv);
    highp float D = (maxDist + feather) * completion;
    highp float sampleLoc = dist - mod(dist, featherSize) + featherSize * 0.5;
    float halfWidth = featherSize * 0.5 * reach(D, sampleLoc);
    float featherAlpha = 1.0 - smoothstep(halfWidth - 1.0, halfWidth, abs(dist - sampleLoc));
    return vec4(c.rgb, c.a * max(featherAlpha, step(D, dist)));
}
