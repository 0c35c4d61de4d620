// The frame source of a video sequence: for any time it finds the file that covers it, opens a
// VideoSourceProvider on that file (one file open at a time) and positions it on the time inside
// the file. The delegate hears when a file is left and may refuse to have a file opened; a
// refused or missing file yields no new frame while the time is inside it.
//
// Frames are the open file's (B, G, R, A, textures owned by that file's provider). One thread at
// a time; texture work and destruction on the GL thread.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Render/GPU/GLTexture.h"
#include "Render/Sources/BaseVideoSourceProvider.h"
#include "Render/Sources/VideoSequenceData.h"

namespace Tolvane::Core {

class VideoSequenceDelegate;
class VideoSourceProvider;

class VideoSequenceProvider : public BaseVideoSourceProvider {
public:
    // The delegate is not owned and may be null.
    VideoSequenceProvider(VideoSequenceData data, void* glContext, VideoSequenceDelegate* delegate);
    ~VideoSequenceProvider() override;
    VideoSequenceProvider(const VideoSequenceProvider&) = delete;
    VideoSequenceProvider& operator=(const VideoSequenceProvider&) = delete;

    // Fills the metadata and the map of file starts; false for an empty list, or when the size
    // and rate are not given and the first file has no video.
    bool init();
    // Shows the frame at seconds of the sequence. True when the frame changed or no file could
    // be opened for that time; false on an invalid (empty) sequence or when the open file keeps
    // its frame.
    bool read(RenderManager* manager, double seconds);
    void setDelegate(VideoSequenceDelegate* delegate) { mDelegate = delegate; }
    const std::string& currentPath() const { return mCurrentPath; }
    bool hasOpenFile() const { return mCurrent != nullptr; }
    // The picture size of the open file (frames come out at that size); false with none open.
    bool currentFrameSize(int& width, int& height) const;

    bool isValid() const override { return mValid; }
    std::string getFilePath() const override { return mCurrentPath; }
    bool readNextFrame(RenderManager* manager) override;
    bool readFrame(RenderManager* manager, const TimeUnit& time) override;
    bool updateTextureWithCurrentFrameData(RenderManager* manager,
                                           std::shared_ptr<GLTexture>& texture) override;
    bool ownTexture() const override { return true; }
    uint8_t* getCurrentFrameData() override;
    TimeUnit getCurrentTimeStamp() const override;
    ColorFormat outputColorFormat() const override { return ColorFormatRGBA; }

private:
    void* mGLContext;
    VideoSequenceData mData;
    double mCurrentTime = -1.0;
    std::string mCurrentPath;
    std::unique_ptr<VideoSourceProvider> mCurrent;
    std::map<double, std::string> mFileStarts;
    // Used only when a file's provider does not own its texture.
    GLTexture mFallbackTexture;  // no name, four channels
    VideoSequenceDelegate* mDelegate;
    bool mValid = false;
};

}  // namespace Tolvane::Core
