// SDL2 is opened by the first device that needs it: on a machine without it the window, the sound
// device and the microphone each refuse to open, with a log line, and the process goes on.
#include <gtest/gtest.h>

#include <cstdlib>

#include "RenderPlatforms/Linux/Services/Player/AudioOutputDevice.h"
#include "RenderPlatforms/Linux/Services/Player/MicrophoneCapture.h"
#include "RenderPlatforms/Linux/Services/Player/SDLLibrary.h"
#include "RenderPlatforms/Linux/Services/Player/VideoWindow.h"
#include "support/ScratchFolder.h"

using namespace Tolvane::Core;

namespace {

class Silence : public AudioOutputSource {
public:
    void renderAudio(float*, int, int) override {}
};

TEST(SDLLibraryTest, WithoutTheLibraryEveryDeviceRefusesToOpen) {
    // A fresh process, in which nothing has loaded SDL2 through the engine yet. The log lines go
    // to standard output, which the check does not read.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SDLLibrary::setLibraryNameForTesting("libtolvane-no-such-sdl.so.0");
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            bool refused = false;
            {
                TolvaneTest::ScratchFolder scratch("no-sdl");
                VideoWindow window;
                Silence silence;
                AudioOutputDevice device;
                MicrophoneCapture microphone;
                refused = !window.open("none", 8, 8) && !window.isOpen() &&
                          !device.open(&silence, 48000, 2, 512) && !device.start() &&
                          !microphone.start(scratch.path() + "/mic.wav") && !microphone.stop();
            }  // the devices that never opened are destroyed here
            std::exit(refused ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
