// Layer Mode 0: each picture only on its own tile.
const bool kOwnTileOnly = true;

highp vec2 uvMode(highp vec2 uv0, int type) { return uv0; }
