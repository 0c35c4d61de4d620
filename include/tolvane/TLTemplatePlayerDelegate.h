// The client of a TLTemplatePlayer: hears the frames played and the outcome of recordings. Every
// call arrives on the main queue; each has an empty default.
#pragma once

#include <cstdint>
#include <string>

#include "tolvane/ZEError.h"

class TLTemplatePlayerDelegate {
public:
    virtual ~TLTemplatePlayerDelegate() = default;
    // After every frame drawn while playing: the number of the frame just drawn.
    virtual void playFrameIndex(int64_t index) { (void)index; }
    // The same frame with the audio clock minus the drawn frame's time when it was drawn, in
    // seconds (0 when the template has no sound to follow).
    virtual void playFrameSync(int64_t index, double audioMinusPicture) {
        (void)index;
        (void)audioMinusPicture;
    }
    // A recording was written: the movie's path.
    virtual void recordSuccess(const std::string& path) { (void)path; }
    virtual void recordFailed(const ZEError& error) { (void)error; }
    virtual void recordCancelled() {}
};
