// Layer Modes 1 (repeat) and 2 (mirror every second tile); -1, what a stored 0 reads as, repeats.
const bool kOwnTileOnly = false;

highp vec2 uvMode(highp vec2 uv0, int type) {
    highp vec2 g = floor(uv0);
    highp vec2 f = uv0 - g;
    return mix(f, 1.0 - f, mod(g, float(type)));
}
