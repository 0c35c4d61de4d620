// `tolvane preview --headless`: the frames played on the sound's clock as JSON, and bad command
// lines.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "support/CodecScratch.h"
#include "support/HostRun.h"

namespace {

using TolvaneTest::CodecScratch;
using TolvaneTest::quoted;
using TolvaneTest::runHost;

const std::string kSound = std::string(TOLVANE_EXAMPLES_DIR) + "/ze2-sound";

// (frames asked, whether the template's end comes first): the frames played rise, each was drawn
// within one frame of the sound, and the player stops paused after N frames or on the last one.
TEST(HostPreview, HeadlessPlayPrintsTheFramesPlayed) {
    struct Case {
        int frames;
        bool toTheEnd;
    };
    const Case cases[] = {{20, false}, {1000, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        CodecScratch files;
        ASSERT_EQ(runHost("preview " + quoted(kSound) + " --headless --frames " +
                              std::to_string(c.frames),
                          files),
                  0)
            << files.read("stderr");
        Tolvane::Core::JsonDocument summary;
        summary.Parse(files.read("stdout").c_str());
        ASSERT_TRUE(summary.IsObject()) << files.read("stdout");
        EXPECT_EQ(summary["frames"].GetInt(), 90);
        EXPECT_DOUBLE_EQ(summary["rate"].GetDouble(), 30.0);
        EXPECT_TRUE(summary["paused"].GetBool());
        const auto& played = summary["played"].GetArray();
        const auto& offsets = summary["offsets"].GetArray();
        ASSERT_GT(played.Size(), 0u);
        ASSERT_EQ(played.Size(), offsets.Size());
        for (rapidjson::SizeType i = 1; i < played.Size(); ++i)
            EXPECT_GT(played[i].GetInt64(), played[i - 1].GetInt64());
        // The last frame cannot follow the sound past the template's end; every other frame drawn
        // was within one frame of it.
        for (rapidjson::SizeType i = 0; i < offsets.Size(); ++i) {
            if (played[i].GetInt64() == 89) continue;
            EXPECT_LE(std::fabs(offsets[i].GetDouble()), 1.0 / 30 + 1e-6) << "frame " << i;
        }
        const bool ended = played[played.Size() - 1].GetInt64() == 89;
        if (c.toTheEnd) {
            EXPECT_TRUE(ended);
            EXPECT_EQ(summary["lastFrame"].GetInt64(), 89);
        } else if (!ended) {
            // (On a machine too busy to draw, dropped frames may reach the end first.)
            EXPECT_GE(played.Size(), static_cast<rapidjson::SizeType>(c.frames));
            EXPECT_LT(summary["lastFrame"].GetInt64(), 89);
        }
    }
}

// SDL's disk driver writes what the sound device received: for loop music that is one
// continuous 440 Hz sine (a second of whole periods, so that its loop is seamless too), every
// block is filled, sample by sample, from the first sound to the last: no run of samples near
// zero longer than a sine at that pitch and level has (one or two around each crossing).
TEST(HostPreview, TheDeviceReceivesContinuousSound) {
    CodecScratch folder, files;
    folder.write("ze.json", R"({"type": 1, "main": "main", "fps": 30, "duration": 60,
        "size": [16, 16], "assets": [
            {"key": "grey", "type": 4, "name": "#FF808080", "size": [16, 16]}],
        "comps": [{"name": "main", "fps": 30, "duration": 60, "size": [16, 16],
            "layers": [{"s": "grey", "r": [0, 0, 2]}]}]})");
    std::string wav = "RIFF";
    auto u32 = [&](uint32_t v) { wav.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { wav.append(reinterpret_cast<const char*>(&v), 2); };
    u32(36 + 88200);
    wav += "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(44100), u32(88200), u16(2), u16(16);
    wav += "data";
    u32(88200);
    for (int i = 0; i < 44100; ++i)
        u16(static_cast<uint16_t>(
            static_cast<int16_t>(std::lround(16383.5 * std::sin(2 * M_PI * 440 * i / 44100.0)))));
    folder.write("music.wav", wav);

    const std::string command =
        "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + quoted(files.path("device.raw")) + " '" +
        TOLVANE_HOST_PATH + "' preview " + quoted(folder.folder()) + " --headless --frames 30 >" +
        quoted(files.path("stdout")) + " 2>" + quoted(files.path("stderr"));
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << files.read("stderr");
    const std::string raw = files.read("device.raw");
    std::vector<int16_t> left;
    for (size_t at = 0; at + 4 <= raw.size(); at += 4) {
        int16_t sample;
        std::memcpy(&sample, raw.data() + at, 2);
        left.push_back(sample);
    }
    size_t first = 0, last = left.size();
    while (first < last && left[first] == 0) ++first;
    while (last > first && left[last - 1] == 0) --last;
    ASSERT_GT(last - first, 44100u / 4) << "a quarter second of sound at least";
    // The first and the last block (512 frames) may fade in and out as the player starts and
    // stops.
    size_t run = 0, longest = 0;
    for (size_t i = first + 512; i + 512 < last; ++i) {
        run = std::abs(left[i]) < 200 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 4u);
}

TEST(HostPreview, RefusesBadCommandLines) {
    const std::string cases[] = {
        "preview",
        "preview " + quoted(kSound) + " --frames 10",
        "preview " + quoted(kSound) + " --headless",
        "preview " + quoted(kSound) + " --headless --frames 0",
        "preview " + quoted(kSound) + " --headless --frames 5 --speed 9",
        "preview " + quoted(kSound) + " --bogus",
    };
    for (const std::string& args : cases) {
        SCOPED_TRACE(args);
        CodecScratch files;
        EXPECT_EQ(runHost(args, files), 2) << files.read("stderr");
    }
    CodecScratch files;
    EXPECT_EQ(runHost("preview /no/such/folder --headless --frames 5", files), 1);
}

}  // namespace
