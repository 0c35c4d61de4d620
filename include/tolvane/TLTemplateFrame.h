// TLTemplateFrame: draws single frames of a template into PNG files. It is the handle's consumer
// (its delegate): commit() builds the render context on the handle's description on a pooled
// OpenGL ES context, drawing into an offscreen frame target at the handle's output size, and
// binds it to the handle; writePng() draws the frame at a time, reads it back and writes it top
// row first with straight alpha.
//
// Every call, and the destruction, must happen on one thread: the GL context is current on it
// from commit() to the destruction.
#pragma once

#include <memory>
#include <string>

#include "tolvane/TLTemplate.h"

class TLTemplateFrame : public TLTemplateDelegate,
                        public std::enable_shared_from_this<TLTemplateFrame> {
public:
    // A consumer of the handle (set as its delegate); null for a null handle.
    static std::shared_ptr<TLTemplateFrame> create(const std::shared_ptr<TLTemplate>& handle);
    ~TLTemplateFrame() override;
    TLTemplateFrame(const TLTemplateFrame&) = delete;
    TLTemplateFrame& operator=(const TLTemplateFrame&) = delete;

    // Builds and binds the render context (once; later calls return the first result). False,
    // with error() set, for an invalid handle, no GL context, or a template that cannot be built.
    bool commit() override;
    // Frames carry no sound.
    std::string getLoopAudioPath() override { return std::string(); }

    // The template's length in seconds (frames / frame rate; 0 before a successful commit).
    double length() const;
    // Draws the frame at seconds (0 <= seconds < length()) and writes it as a PNG file at path.
    // False, with error() set, when not committed, for a time outside the template, for a frame
    // that would draw more shape items than the table of limits allows, or when the file cannot
    // be written (a failed write leaves nothing new at path).
    bool writePng(double seconds, const std::string& path);
    // Draws the frame at seconds without writing it: the tree's current time becomes seconds
    // (what the editing access reports on). False, with error() set, as writePng.
    bool draw(double seconds);
    // Why the last call failed.
    const std::string& error() const { return mError; }

private:
    explicit TLTemplateFrame(std::shared_ptr<TLTemplate> handle);
    bool fail(const std::string& message);

    struct Drawing;
    std::shared_ptr<TLTemplate> mHandle;
    std::unique_ptr<Drawing> mDrawing;
    bool mCommitted = false;
    bool mCommitResult = false;
    std::string mError;
};
