// A window that shows RGBA pictures (an SDL2 window with a streaming texture, scaled to the
// window) and reports the keys a preview answers. With SDL's "dummy" video driver
// (SDL_VIDEODRIVER=dummy) it opens without a display and shows nothing.
//
// Threads: every call from the thread that opened the window.
#pragma once

#include <cstdint>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace Tolvane::Core {

class VideoWindow {
public:
    enum class Key { None, TogglePause, SeekBack, SeekForward, Quit };

    VideoWindow() = default;
    ~VideoWindow();  // closes
    VideoWindow(const VideoWindow&) = delete;
    VideoWindow& operator=(const VideoWindow&) = delete;

    // A window of width x height pixels. False, with a log line, without a video driver.
    bool open(const char* title, int width, int height);
    void close();
    bool isOpen() const { return mWindow != nullptr; }

    // Shows the picture (rows from the top); the texture follows the picture's size.
    bool show(const uint8_t* rgba, int width, int height, int stride);
    // The next key pressed (or the window closed) since the last call; None when there is none.
    Key pollKey();

private:
    SDL_Window* mWindow = nullptr;
    SDL_Renderer* mRenderer = nullptr;
    SDL_Texture* mTexture = nullptr;
    int mTextureWidth = 0;
    int mTextureHeight = 0;
    bool mSubsystem = false;
};

}  // namespace Tolvane::Core
