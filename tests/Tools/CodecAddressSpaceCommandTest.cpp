// An export or a preview under an address-space limit that the codecs, the sound and the
// preview's timer run out of: each ends with a result, never a signal. Exit 0, or exit 1 with the
// reason on the last line of stderr and, for an export, no file at the output path; no part of the
// movie is left staged beside it either way.
//
// The limits are ones where an allocation failed in the export's or the preview's own threads on
// a machine of eight processors with llvmpipe held at eight rasterizer threads: as the thread
// reserve measured a codec's failure, as the decode cache unloaded a clip, as the H.264 encoder's
// context was made, as the sound was resampled, as a tick of the preview's timer was queued, and
// as a log record was written. Where the memory runs out differs from run to run, so a row may as
// well succeed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/CodecScratch.h"
#include "support/HostRun.h"

using namespace TolvaneTest;

TEST(HostCodecAddressSpace, RenderAndPreviewEndWithAResultUnderTheLimit) {
#ifdef TOLVANE_TEST_SHADOW_MEMORY
    GTEST_SKIP() << "the sanitizers' shadow memory does not fit an address-space limit";
#else
    CodecScratch files;
    const std::string example = quoted(std::string(TOLVANE_EXAMPLES_DIR) + "/ze2-sound");
    const std::string render = "render " + example + " -o " + quoted(files.path("out.mp4"));
    const std::string preview =
        "preview " + example + " --headless --frames 90 --dump " + quoted(files.path("dump"));
    const struct {
        long long addressSpaceMiB;
        const std::string& arguments;
        const char* says;  // the start of the command's own last line when it fails
    } cases[] = {
        {578, render, "tolvane render: "},   {588, render, "tolvane render: "},
        {596, render, "tolvane render: "},   {600, render, "tolvane render: "},
        {572, preview, "tolvane preview: "}, {860, preview, "tolvane preview: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments + " within " + std::to_string(c.addressSpaceMiB) + " MiB");
        HostLimits limits;
        limits.addressSpaceKiB = c.addressSpaceMiB << 10;
        limits.environment = "LP_NUM_THREADS=8 SDL_AUDIODRIVER=dummy";
        limits.timeoutSeconds = 60;
        const int code = runHostLimited(limits, c.arguments, files);
        if (code == kLimitNotSet) GTEST_SKIP() << "the shell cannot set the limits";
        const std::string err = files.read("stderr");
        ASSERT_TRUE(code == 0 || code == 1) << "exit " << code << "\n" << err;
        // Nor is a part of the movie staged beside it left behind, whatever the outcome.
        for (const auto& entry : std::filesystem::directory_iterator(files.folder())) {
            EXPECT_EQ(entry.path().filename().string().find(".part."), std::string::npos)
                << entry.path();
        }
        if (code == 0) {
            std::filesystem::remove(files.path("out.mp4"));
            continue;
        }
        EXPECT_EQ(lastLine(err).rfind(c.says, 0), 0u) << err;
        EXPECT_FALSE(files.exists("out.mp4"));
    }
#endif
}
