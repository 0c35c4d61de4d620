// Draws the frames of a TLCustomSourceProvider. Called on the engine's drawing thread with its
// GL context current; the texture must be usable in that context.
#pragma once

#include <cstdint>

class TLCustomSourceProviderDelegate {
public:
    virtual ~TLCustomSourceProviderDelegate() = default;

    // Draws the frame for time (seconds of the layer's source time) into a GL texture of the
    // application's, returns its name through textureName and whether its rows are stored top
    // first through flip, and returns true when a frame was delivered. The default delivers
    // nothing.
    virtual bool updateTexture(uint32_t* textureName, double time, bool* flip) {
        (void)textureName;
        (void)time;
        (void)flip;
        return false;
    }
};
