// The preview window with SDL's dummy video driver: it opens without a display, shows pictures
// and turns key presses into the preview's keys.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <vector>

#include "RenderPlatforms/Linux/Services/Player/VideoWindow.h"

using Tolvane::Core::VideoWindow;

namespace {

// Needs SDL's event queue running, so a window must be open first. Zeroing leaves no stray fields
// in the event. SDL_PushEvent returns 1 when the event is queued and 0 when a filter drops it. A
// failed ASSERT leaves only this helper, not the calling test.
void pressKey(SDL_Keycode key) {
    SDL_Event event;
    SDL_zero(event);
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = key;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
}

TEST(VideoWindowTest, ShowsPicturesAndReportsKeys) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    VideoWindow window;
    ASSERT_TRUE(window.open("test", 64, 32));
    std::vector<uint8_t> rgba(64 * 32 * 4, 200);
    EXPECT_TRUE(window.show(rgba.data(), 64, 32, 64 * 4));
    // The stride stays at 256 bytes though a row of 32 pixels fills 128, so rows must be stepped
    // by stride, not by width.
    EXPECT_TRUE(window.show(rgba.data(), 32, 16, 64 * 4));  // another size: a new texture
    EXPECT_FALSE(window.show(nullptr, 64, 32, 64 * 4));
    EXPECT_EQ(window.pollKey(), VideoWindow::Key::None);

    struct Case {
        SDL_Keycode key;
        VideoWindow::Key expected;
    };
    const Case cases[] = {
        {SDLK_SPACE, VideoWindow::Key::TogglePause},
        {SDLK_LEFT, VideoWindow::Key::SeekBack},
        {SDLK_RIGHT, VideoWindow::Key::SeekForward},
        {SDLK_ESCAPE, VideoWindow::Key::Quit},
        {SDLK_a, VideoWindow::Key::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        pressKey(c.key);
        // SDL may hand a pushed event to a later poll.
        VideoWindow::Key key = VideoWindow::Key::None;
        // Stops at the first key reported. For a key with no meaning, all three polls run and must
        // each give None.
        for (int i = 0; i < 3 && key == VideoWindow::Key::None; ++i) key = window.pollKey();
        EXPECT_EQ(key, c.expected);
    }
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_QUIT;
    // A request to close the window arrives as the same key as Escape.
    SDL_PushEvent(&quit);
    VideoWindow::Key key = VideoWindow::Key::None;
    for (int i = 0; i < 3 && key == VideoWindow::Key::None; ++i) key = window.pollKey();
    EXPECT_EQ(key, VideoWindow::Key::Quit);
    window.close();
    EXPECT_FALSE(window.isOpen());
    // Polling stays allowed after the close and reports nothing.
    EXPECT_EQ(window.pollKey(), VideoWindow::Key::None);
}

TEST(VideoWindowTest, WithoutAVideoDriverNoWindowOpens) {
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    VideoWindow window;
    EXPECT_FALSE(window.open("test", 64, 32));
    EXPECT_FALSE(window.isOpen());
    // The picture itself is well formed, 2 rows of 8 bytes in a 16-byte buffer, so the missing
    // window is what makes this fail.
    EXPECT_FALSE(window.show(std::vector<uint8_t>(16, 0).data(), 2, 2, 8));
}

}  // namespace
