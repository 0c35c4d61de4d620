// FFmpeg is opened by the first media call that needs it. Each case runs in a fresh process (a
// death test of the "threadsafe" style starts the test program anew), in which nothing has loaded
// FFmpeg through the engine yet; the process reports by its exit code. The log lines go to
// standard output, which the checks do not read.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "RenderPlatforms/Linux/Services/Media/FFmpegLibrary.h"
#include "RenderPlatforms/Linux/Services/Media/MovieRemuxer.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"
#include "support/ScratchFolder.h"

using namespace Tolvane::Core;

namespace {

// 30 frames of 96 x 64 H.264 with AAC sound, 10 KB.
const std::string kClip = TOLVANE_EXAMPLES_DIR "/ze2-sound/assets/clip.mp4";

struct TableState {
    int entries = 0;
    int found = 0;  // entries that are the function of their name in an FFmpeg library
};

bool isFFmpegFunction(void* address, const char* name) {
    Dl_info info{};
    return dladdr(address, &info) != 0 && info.dli_sname != nullptr &&
           std::strcmp(info.dli_sname, name) == 0 && info.dli_fname != nullptr &&
           (std::strstr(info.dli_fname, "/libav") != nullptr ||
            std::strstr(info.dli_fname, "/libsw") != nullptr);
}

TableState tableState() {
    TableState state;
#define TL_COUNT_ENTRY(library, name) \
    ++state.entries;                  \
    if (isFFmpegFunction(reinterpret_cast<void*>(ffmpeg().name), #name)) ++state.found;
    TL_FFMPEG_FUNCTIONS(TL_COUNT_ENTRY)
#undef TL_COUNT_ENTRY
    return state;
}

TEST(FFmpegLibraryTest, TheFirstMediaCallLoadsEveryFunction) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const TableState before = tableState();
            bool decoded = false;
            {
                VideoReader reader;
                SampleBuffer frame;
                decoded = reader.open(kClip) && reader.readNextFrame(frame) &&
                          frame.pixels.width() == 96 && frame.pixels.height() == 64;
            }
            const TableState after = tableState();
            const bool ok =
                before.entries > 0 && before.found == 0 && decoded && after.found == after.entries;
            std::exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(FFmpegLibraryTest, WithoutTheLibrariesMediaCallsFail) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FFmpegLibrary::setLibraryNamesForTesting(
                {"libtolvane-missing-avutil.so", "libtolvane-missing-swresample.so",
                 "libtolvane-missing-swscale.so", "libtolvane-missing-avcodec.so",
                 "libtolvane-missing-avformat.so"});
            bool refused = false;
            {
                TolvaneTest::ScratchFolder scratch("no-ffmpeg");
                const std::string output = scratch.path() + "/out.mp4";
                VideoReader reader;
                MovieWriterSettings settings;
                settings.width = 16;
                settings.height = 16;
                settings.audio = false;
                MovieWriter writer;
                std::string error;
                refused = !reader.open(kClip) && !writer.open(output, settings) &&
                          writer.errorMessage().find("FFmpeg") != std::string::npos &&
                          !MovieRemuxer::copy(kClip, output, "", error) && !error.empty();
            }  // the objects that never opened are destroyed here
            std::exit(refused && tableState().found == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
