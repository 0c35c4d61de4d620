// A 200 x 200 file of two 3D shape layers next to each other in the layer list (one batch of the
// depth sort): a blue 140 x 140 square turned 30 degrees about x and, above it, a red 80 x 80
// square turned 50 degrees about y with a 6-pixel stroke, over a 2D green square. Drawn with
// llvmpipe's rasterizer threads on, every drawing must give the same bytes, and those of the
// drawing made with every pixel rasterized on the drawing thread (LP_NUM_THREADS=0).
//
// The copies the shape groups and the depth peeling make of their pictures used to be done by
// glCopyTexSubImage2D, which llvmpipe runs on the CPU at once; it could read a picture before
// the queued drawing into it had been rasterized, so the stroke came and went from run to run.
//
// The reference comes from a child process: this test program again, filtered to this test,
// with LP_NUM_THREADS=0 and TOLVANE_TEST_REFERENCE_DIR naming where to write each case's
// picture. Rasterizer threads are chosen by Mesa when the first context is made, so this test
// sets LP_NUM_THREADS before it takes its context (ctest runs each test in a process of its own).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Render/GPU/GLTexture.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "support/GLTestContext.h"
#include "support/HostRun.h"
#include "support/ScratchFolder.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;

namespace {

const char kReferenceDir[] = "TOLVANE_TEST_REFERENCE_DIR";

std::string transform(const std::string& position, const std::string& turn) {
    return R"("ks": {"o": {"k": 100}, "p": {"k": )" + position +
           R"(}, "a": {"k": [0, 0, 0]}, "s": {"k": [100, 100, 100]}, "or": {"k": [0, 0, 0]}, )" +
           turn + "}";
}

std::string square(int side, const std::string& fill, const std::string& stroke) {
    std::string items = R"({"ty": "rc", "d": 1, "s": {"k": [)" + std::to_string(side) + ", " +
                        std::to_string(side) + R"(]}, "p": {"k": [0, 0]}, "r": {"k": 0}}, )";
    if (!stroke.empty()) {
        items += R"({"ty": "st", "c": {"k": )" + stroke +
                 R"(}, "o": {"k": 100}, "w": {"k": 6}, "lc": 2, "lj": 2}, )";
    }
    items += R"({"ty": "fl", "c": {"k": )" + fill + R"(}, "o": {"k": 100}, "r": 1}, )";
    items += R"({"ty": "tr", "p": {"k": [0, 0]}, "a": {"k": [0, 0]}, "s": {"k": [100, 100]},)"
             R"( "r": {"k": 0}, "o": {"k": 100}})";
    return R"("shapes": [{"ty": "gr", "it": [)" + items + "]}]";
}

struct Case {
    const char* name;
    const char* stroke;
    // The blue square's depth (far behind: nothing crosses).
    int blueDepth;
    bool greenLayer;
    // The pair inside a 200 x 200 precomposition shown 1:1.
    bool precomposed;
};

std::string file(const Case& c) {
    const std::string red = R"({"ddd": 1, "ind": 1, "ty": 4, "ip": 0, "op": 30, "st": 0, )" +
                            transform("[130, 100, 0]", R"("ry": {"k": 50})") + ", " +
                            square(80, "[1, 0, 0, 1]", c.stroke) + "}";
    const std::string blue =
        R"({"ddd": 1, "ind": 2, "ty": 4, "ip": 0, "op": 30, "st": 0, )" +
        transform("[100, 100, " + std::to_string(c.blueDepth) + "]", R"("rx": {"k": 30})") + ", " +
        square(140, "[0, 0, 1, 1]", "") + "}";
    const std::string green = R"({"ddd": 0, "ind": 3, "ty": 4, "ip": 0, "op": 30, "st": 0, )"
                              R"("ks": {"p": {"k": [100, 100, 0]}, "a": {"k": [0, 0, 0]}}, )" +
                              square(150, "[0, 1, 0, 1]", "") + "}";
    std::string assets = "[]";
    std::string layers = red + ", " + blue;
    if (c.precomposed) {
        assets = R"([{"id": "pair", "w": 200, "h": 200, "layers": [)" + layers + "]}]";
        layers = R"({"ddd": 0, "ind": 1, "ty": 0, "refId": "pair", "w": 200, "h": 200, "ip": 0,)"
                 R"( "op": 30, "st": 0, "ks": {"p": {"k": [100, 100, 0]},)"
                 R"( "a": {"k": [100, 100, 0]}}})";
    }
    if (c.greenLayer) layers += ", " + green;
    return R"({"v": "5.7.4", "fr": 30, "ip": 0, "op": 30, "w": 200, "h": 200, "ddd": 0,)"
           R"( "assets": )" +
           assets + R"(, "layers": [)" + layers + "]}";
}

const Case kCases[] = {
    {"yellow", "[1, 1, 0, 1]", 0, true, false}, {"black", "[0, 0, 0, 1]", 0, true, false},
    {"white", "[1, 1, 1, 1]", 0, true, false},  {"precomposed", "[1, 1, 0, 1]", 0, true, true},
    {"alone", "[1, 1, 0, 1]", 0, false, false}, {"apart", "[1, 1, 0, 1]", 2000, true, false},
};

constexpr int kDrawings = 30;

class BodymovinThreadedDraw : public GLTest {
protected:
    void SetUp() override {
        // Rasterizer threads on, unless this process draws the reference.
        if (std::getenv(kReferenceDir) == nullptr) setenv("LP_NUM_THREADS", "4", 1);
        GLTest::SetUp();
    }

    // Frame 12 of the file, drawn by a render context of its own, as GL's bytes.
    std::vector<uint8_t> draw(const std::string& text) {
        mFolder.write("data.json", text);
        OpenedTemplate opened = TemplateOpener::Open(mFolder.folder() + "/", ReaderOptions());
        EXPECT_TRUE(opened.reader);
        if (!opened.reader) return {};
        Config config(mFolder.folder() + "/", opened.type, std::move(opened.reader));
        RenderContext context(&config, mGL->context(), false, 0, -1);
        EXPECT_TRUE(context.valid());
        context.draw(nullptr, TimeUnit(12.0 / 30.0, 30.0));
        std::shared_ptr<GLTexture> output = context.getOutputTexture();
        EXPECT_TRUE(output);
        if (!output) return {};
        const std::vector<Rgba8> pixels = ReadTexture(*output);
        std::vector<uint8_t> bytes;
        bytes.reserve(pixels.size() * 4);
        for (const Rgba8& pixel : pixels) bytes.insert(bytes.end(), pixel.begin(), pixel.end());
        return bytes;
    }

    TemplateFolder mFolder;
};

std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(BodymovinThreadedDraw, TwoThreeDLayersDrawTheSameBytesAsWithoutThreads) {
    if (const char* dir = std::getenv(kReferenceDir)) {
        for (const Case& c : kCases) {
            const std::vector<uint8_t> bytes = draw(file(c));
            std::ofstream out(std::string(dir) + "/" + c.name, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        }
        return;
    }

    ScratchFolder references("threaded-draw");
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filter = std::string(info->test_suite_name()) + "." + info->name();
    const std::string command = std::string("LP_NUM_THREADS=0 ") + kReferenceDir + "=" +
                                quoted(references.path()) + " " + quoted(self) +
                                " --gtest_filter=" + filter + " >" +
                                quoted(references.path() + "/log") + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readText(references.path() + "/log");

    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> reference = readFile(references.path() + "/" + c.name);
        ASSERT_EQ(reference.size(), 200u * 200u * 4u);
        int differing = 0;
        for (int i = 0; i < kDrawings; ++i) {
            if (draw(file(c)) != reference) ++differing;
        }
        EXPECT_EQ(differing, 0) << "of " << kDrawings << " drawings with rasterizer threads";
    }
}

}  // namespace
