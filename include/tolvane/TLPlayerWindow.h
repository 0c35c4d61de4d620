// TLPlayerWindow: a desktop window that shows what a TLPlayerView receives and reports the keys a
// preview answers (space, left and right arrows, Esc or closing the window). With SDL's "dummy"
// video driver (SDL_VIDEODRIVER=dummy) it opens without a display.
//
// Threads: every call from the thread that opened the window (the host's main loop).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tolvane/TLPlayerView.h"

class TLPlayerWindow {
public:
    enum class Key { None, TogglePause, SeekBack, SeekForward, Quit };

    TLPlayerWindow();
    ~TLPlayerWindow();
    TLPlayerWindow(const TLPlayerWindow&) = delete;
    TLPlayerWindow& operator=(const TLPlayerWindow&) = delete;

    // False, with a log line, when no window can be opened.
    bool open(const std::string& title, int width, int height);
    // Shows the view's latest picture when it is newer than the one shown; true when it showed.
    bool showLatest(const TLPlayerView& view);
    Key pollKey();

private:
    struct State;
    std::unique_ptr<State> mState;
};
