/*
 * Shows a player view's pictures in a window and passes its keys back. The state keeps a copy of
 * the frame and the count of the last picture taken, so that showLatest draws when the view has
 * something newer.
 */
#include "tolvane/TLPlayerWindow.h"

#include "RenderPlatforms/Linux/Services/Player/VideoWindow.h"

using Tolvane::Core::VideoWindow;

struct TLPlayerWindow::State {
    VideoWindow window;
    TLImage frame;
    int64_t shown = 0;
};

TLPlayerWindow::TLPlayerWindow() : mState(std::make_unique<State>()) {}
// Defaulted here, where State is complete, because the unique_ptr needs the full type to delete
// it.
TLPlayerWindow::~TLPlayerWindow() = default;

bool TLPlayerWindow::open(const std::string& title, int width, int height) {
    return mState->window.open(title.c_str(), width, height);
}

bool TLPlayerWindow::showLatest(const TLPlayerView& view) {
    State& s = *mState;
    // The window is tested first, so a closed one takes no picture and leaves the count alone.
    if (!s.window.isOpen() || !view.copyFrameIfNewer(s.frame, s.shown)) return false;
    return s.window.show(s.frame.rgba.data(), s.frame.width, s.frame.height, s.frame.width * 4);
}

TLPlayerWindow::Key TLPlayerWindow::pollKey() {
    switch (mState->window.pollKey()) {
        case VideoWindow::Key::TogglePause:
            return Key::TogglePause;
        case VideoWindow::Key::SeekBack:
            return Key::SeekBack;
        case VideoWindow::Key::SeekForward:
            return Key::SeekForward;
        case VideoWindow::Key::Quit:
            return Key::Quit;
        default:
            return Key::None;
    }
}
