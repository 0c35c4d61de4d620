// `tolvane preview --camera ... --face-lib LIB --seg-lib LIB --seg-model FILE --seg-digest D`:
// the test libraries load from their absolute paths and the camera preview runs; a relative
// library path or a library that does not load fails the command (exit 1, nothing dumped), and
// the library options without a camera are a usage error.
#include <gtest/gtest.h>

#include <string>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/MediaTestSupport.h"
#include "support/PngPicture.h"
#include "support/TemplateFolder.h"

using namespace TolvaneTest;

namespace {

const char kHost[] = R"({"config_v": 3, "type": 1, "main": "main", "fps": 10, "duration": 100,
    "size": [48, 64], "assets": [],
    "comps": [{"name": "main", "id": 1, "fps": 10, "duration": 100, "size": [48, 64],
               "layers": []}]})";

const std::string kModel = std::string(TOLVANE_FIXTURES_DIR) + "/face/model.bin";
const char kModelDigest[] = "e79df26d6345216038fde1828b711ed9b060f9c78fe5781bb59803f1e3ac715e";

}  // namespace

TEST(HostPreviewFaceLibraries, LoadFromAbsolutePathsOnly) {
    TemplateFolder host;
    host.write("ze.json", kHost);
    const std::string camera = " --camera synthetic:480x640:00FF00 --headless --frames 3";
    struct Case {
        std::string options;
        int exit;
    };
    const Case cases[] = {
        {" --face-lib " + quoted(TOLVANE_FAKE_FACE_LIB) + " --seg-lib " +
             quoted(TOLVANE_FAKE_SEG_LIB) + " --seg-model " + quoted(kModel) + " --seg-digest " +
             kModelDigest,
         0},
        {" --face-lib libtlze_fakeface.so", 1},
        {" --face-lib /nonexistent/libface.so", 1},
        {" --seg-lib fixtures/libseg.so --seg-model " + quoted(kModel), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        CodecScratch files;
        const std::string dump = files.path("dump");
        EXPECT_EQ(runHost("preview " + quoted(host.folder()) + camera + c.options + " --dump " +
                              quoted(dump),
                          files),
                  c.exit)
            << files.read("stderr");
        if (c.exit == 0) {
            PngPicture picture;
            ASSERT_TRUE(picture.read(dump + "/frame-00002.png"));
            const uint8_t* p = picture.at(24, 32);
            EXPECT_EQ(p[1], 255);
        } else {
            EXPECT_FALSE(MediaTest::fileExists(dump));
        }
    }
    CodecScratch files;
    EXPECT_EQ(runHost("preview " + quoted(host.folder()) + " --face-lib " +
                          quoted(TOLVANE_FAKE_FACE_LIB) + " --headless --frames 2",
                      files),
              2);
}
