// Kind 3: discs of diameter featherSize that shrink away inside the feather band.
vec4 transition(highp vec2 pixel, highp float maxDist, highp float dist) {
    vec4 c = texture2D(t0, uv);
    highp float D = (maxDist + feather) * completion;
    highp vec2 along = rotate(angle * 0.017453292519943) * vec2(1.0, 0.0);
    highp vec2 q = vec2(dist, pointToLineLength(pixel, corner2.xy, corner2.xy + along));
    highp vec2 centre = q - mod(q, featherSize) + featherSize * 0.5;
    float h = featherSize * 0.5 * reach(D, centre.x);
    float featherAlpha = 1.0 - smoothstep(h - 1.0, h, length(q - centre));
    return vec4(c.rgb, c.a * max(featherAlpha, step(D, dist)));
}
