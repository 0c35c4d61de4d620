// What a CustomSourceProvider asks of the application object that draws its frames. Declared
// here and implemented by the interface layer above, so that the source knows the application
// only through this class. An implementation that has lost its application object answers as an
// absent one: not alive, not valid, no frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Render/GPU/ColorFormat.h"

namespace Tolvane::Core {

class GLTexture;

class CustomFrameClient {
public:
    virtual ~CustomFrameClient() = default;

    // The application object still exists.
    virtual bool isAlive() const = 0;
    virtual double fps() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual double duration() const = 0;
    virtual bool isValid() const = 0;
    virtual std::string getFilePath() const = 0;
    // Describes the frame at time (seconds) into *texture; false when nothing was delivered.
    virtual bool updateTexture(std::shared_ptr<GLTexture>* texture, double time) = 0;
    virtual ColorFormat outputColorFormat() const = 0;
    // A malloc'd copy of the current frame, or null.
    virtual uint8_t* getCurrentFrameData() = 0;
};

}  // namespace Tolvane::Core
