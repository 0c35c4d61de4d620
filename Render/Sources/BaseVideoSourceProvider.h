// The abstract source of moving pictures behind a media source: video files, video sequences,
// GIFs, frames an application draws, the camera and rendered text all deliver their frames
// through these operations, and the media source and the decode cache drive a provider only
// through them.
//
// A frame comes out in one of two ways:
//  - updateTextureWithCurrentFrameData: the current frame in a GL texture, on the thread whose GL
//    context is current;
//  - getCurrentFrameData: a fresh malloc'd copy of the pixels (four bytes per pixel, or three
//    when the colour format is 1; rows packed from the top), which the caller frees with free().
//    Byte order: B, G, R, A for video files, sequences and the camera, R, G, B, A for GIFs, the
//    application's own for application frames;
//  - retainCurrentFrameBuffer: the same picture shared by reference count, for readers that keep
//    it past the call (a face-landmark graph). The camera hands out its own copy of each new
//    frame once; other providers wrap a fresh copy.
//
// Implementations fill the metadata in their constructor. Consumers read it through getMetadata
// and may store derived timing values back into it (VideoSourceTiming.h).
//
// Threads: no locks. One thread at a time uses a provider; texture work needs the owner's GL
// context current on the calling thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/ColorFormat.h"
#include "Render/Sources/VideoSourceMetadata.h"

namespace Tolvane::Core {

class GLTexture;
class RenderManager;
class SharedFrameBuffer;

class BaseVideoSourceProvider {
public:
    BaseVideoSourceProvider() = default;
    virtual ~BaseVideoSourceProvider() = default;
    BaseVideoSourceProvider(const BaseVideoSourceProvider&) = default;
    BaseVideoSourceProvider& operator=(const BaseVideoSourceProvider&) = default;

    // The provider opened its source and can deliver frames.
    virtual bool isValid() const = 0;
    // The path of the file read now, or empty.
    virtual std::string getFilePath() const = 0;
    // Advances to the frame after the current one; true when a new current frame exists. The
    // render manager gives access to the tree's frame rate and GL context; providers that do not
    // need it accept null.
    virtual bool readNextFrame(RenderManager* manager) = 0;
    // Makes the frame shown at the source time current; true when the current frame changed. A
    // caller that gets false keeps the picture it already shows.
    virtual bool readFrame(RenderManager* manager, const TimeUnit& time);
    // Puts the current frame into the texture: an empty pointer receives a new texture, a held
    // texture is updated (its GL name may be replaced). Needs the GL context current.
    virtual bool updateTextureWithCurrentFrameData(RenderManager* manager,
                                                   std::shared_ptr<GLTexture>& texture) = 0;
    // True when the GL texture belongs to the provider: the caller must neither delete it nor
    // hand it to a texture pool.
    virtual bool ownTexture() const;
    // A malloc'd copy of the current frame's pixels, or null when there is no frame.
    virtual uint8_t* getCurrentFrameData() = 0;
    // The current frame as a shared four-byte picture of the metadata's size with one reference
    // for the caller; null when there is none. A provider may answer null for a frame it handed
    // out before (the camera does, so that a landmark graph sees each new frame once). The base
    // wraps getCurrentFrameData, which suits four-byte pictures only.
    virtual SharedFrameBuffer* retainCurrentFrameBuffer();
    // The media source that showed the provider lets go of it, on the drawing thread with the GL
    // context current: GL objects the provider keeps for that context go now (a later frame
    // makes them again). Nothing in the base.
    virtual void releaseTextures() {}
    // The source time of the current frame.
    virtual TimeUnit getCurrentTimeStamp() const;
    virtual ColorFormat outputColorFormat() const = 0;

    VideoSourceMetadata& getMetadata() { return mMetadata; }
    const VideoSourceMetadata& getMetadata() const { return mMetadata; }

protected:
    VideoSourceMetadata mMetadata;
};

}  // namespace Tolvane::Core
