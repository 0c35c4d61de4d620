// What CustomSourceProvider asks of an application's frame source (the interface classes'
// TLCustomSourceProvider implements it). The size, rate and length are read once, on the thread
// that makes the engine-side source; the rest on the drawing thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Render/GPU/ColorFormat.h"

namespace Tolvane::Core {

class GLTexture;

class CustomFrameSource {
public:
    virtual ~CustomFrameSource() = default;

    virtual double fps() = 0;
    virtual int width() = 0;
    virtual int height() = 0;
    virtual double duration() = 0;
    virtual bool isValid() = 0;
    virtual std::string getFilePath() = 0;
    // Draws the frame at time (seconds) and describes its texture into *texture: a held texture
    // takes the source's name and orientation, an empty pointer receives a new texture. False,
    // leaving *texture as it was, when nothing was delivered.
    virtual bool updateTexture(std::shared_ptr<GLTexture>* texture, double time) = 0;
    virtual ColorFormat outputColorFormat() = 0;
    // A malloc'd copy of the current frame for the decode cache, or null.
    virtual uint8_t* getCurrentFrameData() = 0;
};

}  // namespace Tolvane::Core
