/*
 * Puts pictures on screen through an SDL window, renderer and texture, and turns SDL events into
 * the few keys a preview knows. open() has to succeed before show() draws: each show() uploads one
 * picture, stretches it and presents it. close() releases whichever of the parts exist, so open()
 * uses it both to start afresh and to undo a half-finished opening.
 */
#include "RenderPlatforms/Linux/Services/Player/VideoWindow.h"

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Player/SDLLibrary.h"

namespace Tolvane::Core {

VideoWindow::~VideoWindow() { close(); }

bool VideoWindow::open(const char* title, int width, int height) {
    close();
    if (width < 1 || height < 1) return false;
    if (!SDLLibrary::load()) return false;
    if (sdl().SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        ZELogError("VideoWindow: no video driver: %s", sdl().SDL_GetError());
        return false;
    }
    mSubsystem = true;
    mWindow = sdl().SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                     height, SDL_WINDOW_RESIZABLE);
    if (mWindow != nullptr) mRenderer = sdl().SDL_CreateRenderer(mWindow, -1, 0);
    // One test covers both steps: without a window the renderer is still null, as close() left it.
    // The error text is read before close() makes further SDL calls.
    if (mRenderer == nullptr) {
        ZELogError("VideoWindow: cannot open a window: %s", sdl().SDL_GetError());
        close();
        return false;
    }
    return true;
}

void VideoWindow::close() {
    // SDL frees a renderer's textures along with it, so the texture has to go first; destroyed
    // afterwards, it would be a dangling pointer.
    if (mTexture != nullptr) sdl().SDL_DestroyTexture(mTexture);
    if (mRenderer != nullptr) sdl().SDL_DestroyRenderer(mRenderer);
    if (mWindow != nullptr) sdl().SDL_DestroyWindow(mWindow);
    mTexture = nullptr;
    mRenderer = nullptr;
    mWindow = nullptr;
    mTextureWidth = mTextureHeight = 0;
    // SDL counts the starts of a subsystem, so this gives back only the one taken in open().
    if (mSubsystem) sdl().SDL_QuitSubSystem(SDL_INIT_VIDEO);
    mSubsystem = false;
}

bool VideoWindow::show(const uint8_t* rgba, int width, int height, int stride) {
    if (mRenderer == nullptr || rgba == nullptr || width < 1 || height < 1) return false;
    // The texture is reused while the picture size stays the same. After a failed creation
    // mTexture is null, so the next call tries again.
    if (mTexture == nullptr || width != mTextureWidth || height != mTextureHeight) {
        if (mTexture != nullptr) sdl().SDL_DestroyTexture(mTexture);
        mTexture = sdl().SDL_CreateTexture(mRenderer, SDL_PIXELFORMAT_ABGR8888,
                                           SDL_TEXTUREACCESS_STREAMING, width, height);
        if (mTexture == nullptr) {
            ZELogError("VideoWindow: cannot make a texture: %s", sdl().SDL_GetError());
            return false;
        }
        mTextureWidth = width;
        mTextureHeight = height;
    }
    // ABGR8888 is R, G, B, A in memory on little-endian machines.
    sdl().SDL_UpdateTexture(mTexture, nullptr, rgba, stride);
    sdl().SDL_RenderClear(mRenderer);
    // The null rectangles map the whole texture onto the whole window, so a picture of other
    // proportions is stretched.
    sdl().SDL_RenderCopy(mRenderer, mTexture, nullptr, nullptr);
    sdl().SDL_RenderPresent(mRenderer);
    return true;
}

VideoWindow::Key VideoWindow::pollKey() {
    if (mWindow == nullptr) return Key::None;
    SDL_Event event;
    // Events that mean nothing here are taken off the queue and dropped; those behind the first
    // known key stay queued for the next call.
    while (sdl().SDL_PollEvent(&event) != 0) {
        if (event.type == SDL_QUIT) return Key::Quit;
        if (event.type != SDL_KEYDOWN) continue;
        switch (event.key.keysym.sym) {
            case SDLK_ESCAPE:
                return Key::Quit;
            case SDLK_SPACE:
                return Key::TogglePause;
            case SDLK_LEFT:
                return Key::SeekBack;
            case SDLK_RIGHT:
                return Key::SeekForward;
            default:
                break;
        }
    }
    return Key::None;
}

}  // namespace Tolvane::Core
