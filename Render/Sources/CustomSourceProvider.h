// The engine-side frame source of an application's frames (a CustomFrameSource, such as the
// interface classes' TLCustomSourceProvider): keeps the current source time and forwards every
// operation to the application object, which draws the frames into textures of its own (so the
// texture is never the engine's to delete).
//
// The application object is held weakly: once the application lets go of it, the source is no
// longer valid and delivers nothing. Its size, rate and length are read once, here.
//
// Runs on the drawing thread; the metadata is read on the thread that makes the source.
#pragma once

#include <memory>
#include <string>

#include "Render/Sources/BaseVideoSourceProvider.h"
#include "Render/Sources/CustomFrameSource.h"

namespace Tolvane {
namespace Core {

class CustomSourceProvider : public BaseVideoSourceProvider {
public:
    explicit CustomSourceProvider(std::weak_ptr<CustomFrameSource> application);
    ~CustomSourceProvider() override;
    CustomSourceProvider(const CustomSourceProvider&) = delete;
    CustomSourceProvider& operator=(const CustomSourceProvider&) = delete;

    // The source time the next texture update asks for, in seconds.
    double currentTime() const { return mTime; }

    bool isValid() const override;
    std::string getFilePath() const override;
    // Advances by one frame of the source's rate, or of the render manager's when the source
    // has none.
    bool readNextFrame(RenderManager* manager) override;
    bool readFrame(RenderManager* manager, const TimeUnit& time) override;
    bool updateTextureWithCurrentFrameData(RenderManager* manager,
                                           std::shared_ptr<GLTexture>& texture) override;
    bool ownTexture() const override { return true; }
    uint8_t* getCurrentFrameData() override;
    // The current time at the source's rate (30 when it has none).
    TimeUnit getCurrentTimeStamp() const override;
    ColorFormat outputColorFormat() const override;

private:
    std::weak_ptr<CustomFrameSource> mApplication;
    double mTime = 0;
};

}  // namespace Core
}  // namespace Tolvane
