// The engine-side frame source of an application's custom frame provider: keeps the current
// source time and forwards every operation to the application object through its
// CustomFrameClient; the application draws the frames into textures of its own (so the texture
// is never the engine's to delete).
//
// The client holds the application object weakly: once the application lets go of it, the
// source is no longer valid and delivers nothing. Its size, rate and length are read once, here.
//
// Runs on the drawing thread; the metadata is read on the thread that makes the source.
#pragma once

#include <memory>
#include <string>

#include "Render/Sources/BaseVideoSourceProvider.h"
#include "Render/Sources/CustomFrameClient.h"

namespace Tolvane::Core {

class CustomSourceProvider : public BaseVideoSourceProvider {
public:
    explicit CustomSourceProvider(std::shared_ptr<CustomFrameClient> application);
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
    std::shared_ptr<CustomFrameClient> mApplication;
    double mTime = 0;
};

}  // namespace Tolvane::Core
