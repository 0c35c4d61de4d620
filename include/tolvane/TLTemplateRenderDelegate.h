// The client of a TLTemplateRender: hears that an export started, its progress and exactly one
// of finished, failed or cancelled.
#pragma once

#include <string>

#include "tolvane/ZEError.h"

class TLTemplateRenderDelegate {
public:
    virtual ~TLTemplateRenderDelegate() = default;
    // On the main queue, right after start() was accepted.
    virtual void templateRenderStarted() = 0;
    // On the main queue, after each frame is written: frames written / frames to write, so the
    // last report is 1.
    virtual void templateRenderProgress(float progress) = 0;
    // On the main queue: the complete file is at path.
    virtual void templateRenderFinished(const std::string& path) = 0;
    // On the main queue: the first failure of the export (domain ZEError, code 1100, the text
    // under "error message", such as "cannot draw frame 12: out of memory" for a frame that
    // could not be drawn); nothing was written at the output path.
    virtual void templateRenderFailed(const ZEError& error) = 0;
    // On the thread that called cancel(), before cancel() returns; nothing is written.
    virtual void templateRenderCancelled() = 0;
};
