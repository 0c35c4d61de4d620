// `tolvane preview --headless`: the frames played on the sound's clock as JSON, and bad command
// lines.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <cmath>
#include <string>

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
        rapidjson::Document summary;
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
