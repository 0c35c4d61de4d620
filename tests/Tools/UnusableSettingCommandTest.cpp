// The engine's numeric settings in the environment, set to something unusable, through the host:
// the run goes on under the stated bound, and one warning line names the variable and the value
// however many frames read it.
#include <gtest/gtest.h>

#include <string>

#include "support/CodecScratch.h"
#include "support/HostRun.h"

using namespace TolvaneTest;

namespace {

int occurrences(const std::string& log, const std::string& text) {
    int count = 0;
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
    return count;
}

}  // namespace

// Both settings unusable at once in each run, through an example of shape layers: every frame
// reads the bound of its drawing work, and its shape layers weigh what they keep against the
// bound of kept geometry. The first run renders ten frames, the others write one.
TEST(HostSettings, AnUnusableNumberIsNamedOnceAndTheStatedBoundStands) {
    const struct {
        const char* frameWork;
        const char* keptGeometry;
    } cases[] = {
        {"abc", "-5"}, {"-5", "abc"}, {"nan", "1e400"}, {"1e400", ""}, {"", "1.5"}, {"0", "nan"},
    };
    const std::string example = quoted(std::string(TOLVANE_EXAMPLES_DIR) + "/bodymovin-shapes");
    bool first = true;
    for (const auto& c : cases) {
        const std::string frameWork = std::string("TOLVANE_MAX_FRAME_WORK=") + c.frameWork;
        const std::string keptGeometry = std::string("TOLVANE_KEPT_GEOMETRY_MIB=") + c.keptGeometry;
        SCOPED_TRACE(frameWork + " " + keptGeometry);
        CodecScratch files;
        HostLimits limits;
        limits.environment = quoted(frameWork) + " " + quoted(keptGeometry);
        const std::string output = first ? "out.mp4" : "out.png";
        const int code = runHostLimited(
            limits,
            (first ? "render " + example + " --range 0:0.4" : "frame " + example + " --frame 5") +
                " -o " + quoted(files.path(output)),
            files);
        first = false;
        const std::string log = files.read("stderr");
        EXPECT_EQ(code, 0) << log;
        EXPECT_TRUE(files.exists(output));
        for (const std::string& setting : {frameWork, keptGeometry}) {
            const size_t equals = setting.find('=');
            const std::string named =
                setting.substr(0, equals + 1) + "\"" + setting.substr(equals + 1) + "\" is not a";
            EXPECT_EQ(occurrences(log, named), 1) << log;
            EXPECT_EQ(occurrences(log, setting.substr(0, equals)), 1) << log;
        }
    }
}
