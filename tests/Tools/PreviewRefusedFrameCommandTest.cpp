// `tolvane preview --headless` of a frame a bound refuses: the play stops at that frame with exit
// code 1 and the reason `frame` gives for it, nothing on stdout, and no picture of that frame
// dumped (the frames before it, drawn whole, are).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/ShapeCostTemplates.h"

using namespace TolvaneTest;

namespace {

// "[item, item, ...]" of `count` fills: shape items that paint nothing without a path.
std::string fills(int count) {
    std::string items = "[";
    const std::string fill = R"({"ty": "fl", "c": {"a": 0, "k": [1, 0, 0, 1]}})";
    for (int i = 0; i < count; ++i) items += (i ? "," : "") + fill;
    return items + "]";
}

// data.json of 30 frames at 10 fps, 64 x 48: a precomposition of four shape layers of 7501
// items each, all of them from its second 1 on (30004 items together, past the 30000 one frame
// may draw), shown through a time remap keyed from 0 to 2 s over frames 0 to 4 (frame 2 shows its
// second 1). Only drawing tells which frame shows them: the template is taken, and the first
// frame that does is refused.
std::string remappedItemsJson() {
    std::string layers;
    for (int i = 1; i <= 4; ++i) {
        layers += std::string(i > 1 ? ", " : "") + R"({"ind": )" + std::to_string(i) +
                  R"(, "ty": 4, "ip": 10, "op": 30, "st": 0, "ks": {}, "shapes": )" + fills(7501) +
                  "}";
    }
    return R"({"v": "5.7.4", "fr": 10, "ip": 0, "op": 30, "w": 64, "h": 48, "assets": [)"
           R"({"id": "pre", "w": 64, "h": 48, "layers": [)" +
           layers +
           R"(]}], "layers": [{"ind": 9, "ty": 0, "refId": "pre", "w": 64, "h": 48, "ks": {},)"
           R"( "ip": 0, "op": 30, "st": 0, "tm": {"a": 1, "k": [)"
           R"({"t": 0, "s": [0], "o": {"x": [0], "y": [0]}, "i": {"x": [1], "y": [1]}},)"
           R"({"t": 4, "s": [2]}]}}]})";
}

// The part of a host's last line from "the frame cannot be drawn: " on; "" without it.
std::string refusal(const std::string& last) {
    const size_t at = last.find("the frame cannot be drawn: ");
    return at == std::string::npos ? std::string() : last.substr(at);
}

}  // namespace

// A frame refused for its drawing work (the crossing path under a bound lowered below one of its
// coverages: frame 0), previewed with and without --dump, and one refused for its shape items (the
// remapped precomposition: a frame after the first) with --dump. The frame preview names is one
// `frame` refuses with the same reason; the frames played before it were dumped, it was not.
TEST(HostPreviewRefusedFrame, ThePlayStopsThereWithTheReasonFrameGives) {
    const std::string work = CrossingPathJson(1, 2000, false);
    const std::string items = remappedItemsJson();
    const struct {
        const char* what;
        const std::string& json;
        const char* environment;
        bool dumped;
        bool first;  // refused at frame 0
        std::string reason;
    } cases[] = {
        {"drawing work", work, "TOLVANE_MAX_FRAME_WORK=1e6", false, true,
         "one frame would take more drawing work than 1e+06 units (its layer 1 passes the bound; "
         "TOLVANE_MAX_FRAME_WORK sets another)"},
        {"drawing work, dumped", work, "TOLVANE_MAX_FRAME_WORK=1e6", true, true,
         "one frame would take more drawing work than 1e+06 units (its layer 1 passes the bound; "
         "TOLVANE_MAX_FRAME_WORK sets another)"},
        {"shape items, dumped", items, "", true, false,
         "one frame would draw more than 30000 shape items (its layer 1 passes the count)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CodecScratch files;
        std::filesystem::create_directories(files.path("tpl"));
        files.write("tpl/data.json", c.json);
        const std::string tpl = quoted(files.path("tpl"));
        HostLimits limits;
        limits.environment = c.environment;
        const int code =
            runHostLimited(limits,
                           "preview " + tpl + " --headless --frames 30" +
                               (c.dumped ? " --dump " + quoted(files.path("dump")) : std::string()),
                           files);
        const std::string log = files.read("stderr");
        EXPECT_EQ(code, 1) << log;
        EXPECT_EQ(files.read("stdout"), "");
        const std::string last = lastLine(log);
        const std::string prefix = "tolvane preview: cannot play " + files.path("tpl") + ": frame ";
        ASSERT_EQ(last.compare(0, prefix.size(), prefix), 0) << log;
        const int frame = std::stoi(last.substr(prefix.size()));
        EXPECT_EQ(refusal(last), "the frame cannot be drawn: " + c.reason) << log;
        if (c.first) {
            EXPECT_EQ(frame, 0);
        } else {
            EXPECT_GT(frame, 0);
        }
        if (c.dumped) {
            // The frames played before it, and no picture of the refused one; a folder the play
            // made and wrote nothing into goes again.
            char name[32];
            for (int k = 0; k <= frame; ++k) {
                std::snprintf(name, sizeof name, "dump/frame-%05d.png", k);
                EXPECT_EQ(files.exists(name), k < frame) << name;
            }
            EXPECT_EQ(files.exists("dump"), frame > 0);
        }
        if (c.dumped && c.first) continue;
        // `frame` refuses that frame with the same reason.
        EXPECT_EQ(runHostLimited(limits,
                                 "frame " + tpl + " --frame " + std::to_string(frame) + " -o " +
                                     quoted(files.path("out.png")),
                                 files),
                  1);
        EXPECT_EQ(refusal(lastLine(files.read("stderr"))), refusal(last)) << files.read("stderr");
        EXPECT_FALSE(files.exists("out.png"));
    }
}
