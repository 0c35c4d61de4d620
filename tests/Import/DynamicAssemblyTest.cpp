// The dynamic layout of the render context: a ZE2 template with an entrance of one source,
// segments A (two sources) and B (one), an exit of one, a background and a foreground, every
// part 30 frames at 30 fps without entrance offsets, laid out for 1, 3 and 7 pictures of distinct
// colours and drawn on llvmpipe.
//
// The frame is 32 x 16. Each source composition is 16 x 8 and shows its file at the top left of
// its part (A's second source at x 16); the background is green over the whole frame and the
// foreground a white 4 x 4 square at (28, 12). So pixel (4, 4) shows the first file of the part on
// screen, (20, 4) A's second file (green elsewhere), (8, 12) the background and (30, 14) the
// foreground.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "Render/Import/DynamicFileDistribution.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/ImageLoader.h"
#include "Render/Tree/Dynamic/DynamicSegmentComp.h"
#include "Render/Tree/Dynamic/DynamicSourceComp.h"
#include "Render/Tree/Layers/LayerGroupType.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "support/DynamicLayoutTemplate.h"
#include "support/GLTestContext.h"
#include "support/MediaTestSupport.h"
#include "support/TemplateFolder.h"

using namespace Tolvane::Core;
using namespace TolvaneTest;
using namespace TolvaneTest::DynamicLayout;

namespace {

void writeSolidPng(const std::string& path, Rgba8 colour, int w, int h) {
    const std::vector<Rgba8> pixels(static_cast<size_t>(w * h), colour);
    ASSERT_TRUE(ImageLoader::instance()->saveToImage(
        reinterpret_cast<const unsigned char*>(pixels.data()), w, h, w * 4, path, false));
}

const Rgba8 kGrey = {128, 128, 128, 255};  // the template's own picture
const Rgba8 kGreen = {0, 128, 0, 255};     // the background
const Rgba8 kWhite = {255, 255, 255, 255};
const std::vector<Rgba8> kFileColours = {{255, 0, 0, 255},   {0, 255, 0, 255},   {0, 0, 255, 255},
                                         {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255},
                                         {255, 128, 0, 255}};

class DynamicAssemblyTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        mFolder.write("tpl/ze.json", description());
        mFolder.write("tpl/assets/.keep", "");
        writeSolidPng(mFolder.path("tpl/assets/user.png"), kGrey, 16, 8);
        mFolder.write("tpl1/config.json", ze1Description());
        mFolder.write("tpl1/assets/.keep", "");
        writeSolidPng(mFolder.path("tpl1/assets/user.png"), kGrey, 16, 8);
        for (size_t i = 0; i < kFileColours.size(); ++i) {
            const std::string path = mFolder.path("file" + std::to_string(i) + ".png");
            writeSolidPng(path, kFileColours[i], 16, 8);
            mFiles.push_back(path);
        }
    }
    void TearDown() override {
        mContext.reset();
        mConfig.reset();
        GLTest::TearDown();
    }

    void build(size_t files, const std::string& folder = "tpl") {
        mConfig = std::make_unique<Config>(TemplateOpener::OpenConfig(mFolder.path(folder)));
        mConfig->setReplaceableFilePaths(
            std::vector<std::string>(mFiles.begin(), mFiles.begin() + files), false);
        mContext = std::make_unique<RenderContext>(mConfig.get(), mGL ? mGL->context() : nullptr,
                                                   false, 0u, -1);
    }

    // The user files of a replacement description.
    void buildWithDescription(const std::string& replaceJson, bool adapt) {
        mConfig = std::make_unique<Config>(TemplateOpener::OpenConfig(mFolder.path("tpl")));
        ASSERT_TRUE(mConfig->setReplaceableConfig(replaceJson, adapt));
        mContext = std::make_unique<RenderContext>(mConfig.get(), mGL ? mGL->context() : nullptr,
                                                   false, 0u, -1);
    }

    std::vector<Rgba8> drawFrame(int64_t frame) {
        mContext->draw(nullptr, TimeUnit(frame, 30.0));
        std::shared_ptr<GLTexture> output = mContext->getOutputTexture();
        return output ? ReadTexture(*output) : std::vector<Rgba8>();
    }

    static Rgba8 at(const std::vector<Rgba8>& pixels, int x, int y) {
        const size_t index = static_cast<size_t>(kHeight - 1 - y) * kWidth + x;
        return index < pixels.size() ? pixels[index] : Rgba8{0, 0, 0, 0};
    }

    TemplateFolder mFolder;
    std::vector<std::string> mFiles;
    std::unique_ptr<Config> mConfig;
    std::unique_ptr<RenderContext> mContext;
};

// What the frame shows from a frame on: the file (or template picture) at (4, 4) and at (20, 4).
struct Span {
    int64_t start;
    Rgba8 left;
    Rgba8 right;
};

}  // namespace

// The same template written for the ZE2 reader (tpl) and for the ZE1 reader (tpl1).
TEST_F(DynamicAssemblyTest, FilesFillTheirSlotsFromBoundaryToBoundary) {
    const Rgba8* f = kFileColours.data();
    const struct {
        size_t files;
        int64_t frames;
        std::vector<Span> spans;
    } cases[] = {
        {1, 60, {{0, f[0], kGreen}, {30, kGrey, kGreen}}},
        {3, 90, {{0, f[0], kGreen}, {30, f[1], kGreen}, {60, f[2], kGreen}}},
        {7,
         150,
         {{0, f[0], kGreen},
          {30, f[1], f[2]},
          {60, f[3], kGreen},
          {90, f[4], f[5]},
          {120, f[6], kGreen}}},
    };
    const size_t count = std::size(cases);
    for (size_t run = 0; run < 2 * count; ++run) {
        const std::string folder = run < count ? "tpl" : "tpl1";
        const auto& c = cases[run % count];
        SCOPED_TRACE(folder);
        SCOPED_TRACE(c.files);
        build(c.files, folder);
        ASSERT_TRUE(mContext->valid());
        EXPECT_EQ(mContext->durationFrame(), c.frames);
        // The reader lays the same files out to the same length.
        ReaderOptions options;
        options.userFiles = mConfig->replaceableAssetInfos();
        OpenedTemplate opened = TemplateOpener::Open(mFolder.path(folder), options);
        ASSERT_TRUE(opened.reader);
        EXPECT_EQ(static_cast<int64_t>(opened.reader->getFrameCount()), c.frames);
        ASSERT_EQ(mContext->dynamicConstructResults().size(), c.files);

        for (size_t s = 0; s < c.spans.size(); ++s) {
            const int64_t end = s + 1 < c.spans.size() ? c.spans[s + 1].start : c.frames;
            for (int64_t frame : {c.spans[s].start, end - 1}) {
                SCOPED_TRACE(frame);
                const std::vector<Rgba8> pixels = drawFrame(frame);
                EXPECT_TRUE(PixelNear(at(pixels, 4, 4), c.spans[s].left, 1));
                EXPECT_TRUE(PixelNear(at(pixels, 20, 4), c.spans[s].right, 1));
                EXPECT_TRUE(PixelNear(at(pixels, 8, 12), kGreen, 1));
                EXPECT_TRUE(PixelNear(at(pixels, 30, 14), kWhite, 1));
            }
        }
        mContext.reset();
    }
}

TEST_F(DynamicAssemblyTest, ResultTablesOfTheLayoutRules) {
    // placed: each placed part as "in", "out" or the template segment index; results: per file,
    // the placed part showing it and whether a layer shows it.
    const struct {
        const char* name;
        Layout layout;
        size_t files;
        std::vector<std::string> placed;
        std::vector<std::pair<int, bool>> results;
        int64_t frames;
    } cases[] = {
        {"entrance of 2, 7 files: B takes the tail file",
         {2, {2, 1}, 1},
         7,
         {"in", "0", "1", "1", "out"},
         {{0, true}, {0, true}, {1, true}, {1, true}, {2, true}, {3, true}, {4, true}},
         150},
        {"entrance of 2, 4 files",
         {2, {2, 1}, 1},
         4,
         {"in", "1", "out"},
         {{0, true}, {0, true}, {1, true}, {2, true}},
         90},
        {"exit of 3, 2 files: the exit is given both and shows neither",
         {-1, {2, 1}, 3},
         2,
         {"out"},
         {{0, false}, {0, false}},
         30},
        {"entrance of 2 and exit of 3, 2 files: nobody takes them", {2, {2, 1}, 3}, 2, {}, {}, 60},
        {"segments of 3 and 1 with 2 files: one single segment each",
         {-1, {3, 1}, -1},
         2,
         {"1", "1"},
         {{0, true}, {1, true}},
         60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mFolder.write("tpl/ze.json", layoutDescription(c.layout));
        build(c.files);
        ASSERT_TRUE(mContext->valid());
        EXPECT_EQ(mContext->durationFrame(), c.frames);
        ReaderOptions options;
        options.userFiles = mConfig->replaceableAssetInfos();
        OpenedTemplate opened = TemplateOpener::Open(mFolder.path("tpl"), options);
        ASSERT_TRUE(opened.reader);
        EXPECT_EQ(static_cast<int64_t>(opened.reader->getFrameCount()), c.frames);

        const std::vector<DynamicSegmentComp*>& placed = mContext->placedSegments();
        ASSERT_EQ(placed.size(), c.placed.size());
        for (size_t p = 0; p < placed.size(); ++p) {
            if (c.placed[p] == "in") {
                EXPECT_EQ(placed[p], mContext->entranceComp()) << p;
            } else if (c.placed[p] == "out") {
                EXPECT_EQ(placed[p], mContext->exitComp()) << p;
            } else {
                const DynamicSegmentComp* model =
                    mContext->segmentComps()[static_cast<size_t>(std::stoi(c.placed[p]))];
                EXPECT_NE(placed[p], model) << p;  // a copy
                EXPECT_EQ(placed[p]->replaceableSourceCount(), model->replaceableSourceCount());
                EXPECT_EQ(placed[p]->entranceDuration(), model->entranceDuration());
            }
        }
        const std::vector<DynamicConstructResult>& results = mContext->dynamicConstructResults();
        ASSERT_EQ(results.size(), c.results.size());
        for (size_t f = 0; f < results.size(); ++f) {
            SCOPED_TRACE(f);
            EXPECT_EQ(results[f].file.path, mFiles[f]);
            ASSERT_EQ(results[f].segments.size(), 1u);
            EXPECT_EQ(results[f].segments[0], placed[static_cast<size_t>(c.results[f].first)]);
            EXPECT_EQ(results[f].layers[0] != nullptr, c.results[f].second);
        }
        EXPECT_EQ(mContext->dynamicConstructResult(results.size()), nullptr);
        mContext.reset();
    }
}

TEST_F(DynamicAssemblyTest, LookupsOverThePlacedSegments) {
    mFolder.write("tpl/ze.json", layoutDescription({-1, {2, 0, 3}, -1}));
    build(5);
    ASSERT_TRUE(mContext->valid());
    const std::vector<DynamicSegmentComp*>& placed = mContext->placedSegments();
    ASSERT_EQ(placed.size(), 3u);
    const struct {
        int64_t index;
        int segment;  // -1: none
    } cases[] = {{-1, -1}, {0, 0}, {1, 0}, {2, 2}, {3, 2}, {4, 2}, {5, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(mContext->segmentThatUsesFileAt(c.index),
                  c.segment < 0 ? nullptr : placed[static_cast<size_t>(c.segment)]);
    }
    EXPECT_EQ(mContext->segmentThatUsesFile(mFiles[3]), placed[2]);
    EXPECT_NE(mContext->sourceCompThatUsesFile(mFiles[3]), nullptr);
    EXPECT_EQ(mContext->segmentThatUsesFile(""), nullptr);
    std::vector<DynamicSegmentComp*> users;
    mContext->segmentsThatUsesFile(mFiles[0], users);
    EXPECT_EQ(users, std::vector<DynamicSegmentComp*>{placed[0]});
}

TEST_F(DynamicAssemblyTest, AFailedLayoutLeavesAnInvalidTreeOfNoLength) {
    const struct {
        const char* name;
        Layout layout;
        size_t files;
    } cases[] = {
        {"segments without sources", {1, {0, 0}, -1}, 2},
        {"no user files", {1, {2, 1}, 1}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mFolder.write("tpl/ze.json", layoutDescription(c.layout));
        build(c.files);
        EXPECT_FALSE(mContext->valid());
        EXPECT_EQ(mContext->durationFrame(), 0);
        EXPECT_TRUE(mContext->isComeToEnd());
        mContext.reset();
    }
}

TEST_F(DynamicAssemblyTest, AdaptedVideoIsSpreadOverSingleSegments) {
    // A 10-second video at 6 fps (frame k coded by its colour) over one single-source segment of
    // 3 s that starts 6 frames (0.2 s) before the previous one ends.
    const std::string movie = MediaTest::tempFile("adapt-10s.mp4");
    MediaTest::MovieOptions options;
    options.timescale = 6;
    options.audio = false;
    MediaTest::writeTestMovie(movie, options);
    mFolder.write("tpl/ze.json", layoutDescription({-1, {1}, -1, 90, -6}));
    buildWithDescription(R"([{"main_file": ")" + movie + R"(", "loop": 1}])", true);
    ASSERT_TRUE(mContext->valid());
    // Pieces end at 3, 5.8, 8.6 and 11.4 s of the video; the fourth passes 9.8 s and is the last.
    EXPECT_EQ(mContext->durationFrame(), 4 * (90 - 6));
    ASSERT_EQ(mContext->dynamicConstructResults().size(), 1u);
    const DynamicConstructResult& result = mContext->dynamicConstructResults()[0];
    EXPECT_EQ(result.file.path, movie);
    ASSERT_EQ(result.segments.size(), 4u);
    ASSERT_EQ(result.layers.size(), 4u);

    const struct {
        double clipStart;
        int loop;
        int64_t timelineFrame;  // the piece's first frame on screen
        int videoFrame;         // the video frame it shows there
    } pieces[] = {{0.0, 1, 0, 1}, {2.8, 1, 78, 16}, {5.6, 1, 162, 33}, {8.4, 0, 246, 50}};
    for (size_t p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        ASSERT_NE(result.segments[p], nullptr);
        RenderAVLayer* shown = result.segments[p]->getSources().front()->getReplaceableLayer();
        ASSERT_NE(shown, nullptr);
        ASSERT_NE(shown->boundSource(), nullptr);
        const ZeReplaceableAssetInfo& record = shown->boundSource()->sourceExtraAttribute();
        EXPECT_NEAR(record.clipStart, pieces[p].clipStart, 1e-9);
        EXPECT_EQ(record.loop, pieces[p].loop);
        const Rgba8 pixel = at(drawFrame(pieces[p].timelineFrame), 4, 4);
        const uint8_t bgra[4] = {pixel[2], pixel[1], pixel[0], pixel[3]};
        EXPECT_EQ(MediaTest::frameNumberOf(bgra), pieces[p].videoFrame);
    }
    // The reader spreads the video alike.
    ReaderOptions readerOptions;
    readerOptions.userFiles = mConfig->replaceableAssetInfos();
    readerOptions.adaptVideo = true;
    OpenedTemplate opened = TemplateOpener::Open(mFolder.path("tpl"), readerOptions);
    ASSERT_TRUE(opened.reader);
    EXPECT_EQ(static_cast<int64_t>(opened.reader->getFrameCount()), mContext->durationFrame());
}

TEST_F(DynamicAssemblyTest, PartsWithoutLengthStillFinish) {
    const std::string movie = MediaTest::tempFile("adapt-short.mp4");
    MediaTest::MovieOptions options;
    options.timescale = 6;
    options.audio = false;
    MediaTest::writeTestMovie(movie, options);
    const struct {
        const char* name;
        Layout layout;
        bool adapt;
        int64_t frames;
    } cases[] = {
        // Tiles of no length are not laid; the layout keeps its segment.
        {"background and foreground of 0 frames", {-1, {1}, -1, 30, 0, 0}, false, 30},
        // Pieces of no length that move back by the offset: the video stops after its first.
        {"video pieces of 0 frames", {-1, {1}, -1, 0, -6}, true, 0},
        {"segments of 0 frames without offsets", {-1, {1, 1}, -1, 0, 0}, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mFolder.write("tpl/ze.json", layoutDescription(c.layout));
        buildWithDescription(R"([{"main_file": ")" + movie + R"("}])", c.adapt);
        ASSERT_TRUE(mContext->valid());
        EXPECT_EQ(mContext->durationFrame(), c.frames);
        mContext.reset();
    }
}

TEST_F(DynamicAssemblyTest, DynamicReplacementFindsSlotsByUIKey) {
    // Segment A shows its user file through a layer "dimg_1" and has the slots "dtext_1.1" (at
    // x 16) and "title_1.1" (at y 8, x 16) and, for entries without a main file, "badge" (at y 8).
    std::string assets = R"({"key": "k_s_a", "type": 3, "name": "s_a"}, )"
                         R"({"key": "user", "type": 1, "name": "user.png", "size": [16, 8]})";
    const std::string text =
        R"({"config_v": 3, "type": 2, "uuid": "dynamic-replace", "fps": 30, "size": [32, 16], )"
        R"("segments": [)" +
        comp("A", kWidth, kHeight,
             {layer("k_s_a", 0, 0, "dimg_1"), layer("user", 16, 0, "dtext_1.1"),
              layer("user", 16, 8, "title_1.1"), layer("user", 0, 8, "badge")}) +
        R"(], "sources": [)" + sourceComp("s_a") + R"(], "assets": [)" + assets + "]}";
    mFolder.write("tpl/ze.json", text);
    auto group = [this](size_t main, size_t file, const std::string& extra) {
        return R"({"main_file": ")" + mFiles[main] + R"(", "replaces": [{"type": 1, "file": ")" +
               mFiles[file] + "\"" + extra + "}]}";
    };
    const std::string replace = "[" + group(0, 2, "") + ", " +
                                group(1, 3, R"(, "d_key_prefix": "title")") + ", " +
                                R"({"replaces": [{"type": 1, "file": ")" + mFiles[4] +
                                R"(", "d_key": "badge"}, {"type": 1, "file": ")" + mFiles[5] +
                                R"(", "d_key": "missing"}]}])";
    buildWithDescription(replace, false);
    ASSERT_TRUE(mContext->valid());
    ASSERT_EQ(mContext->durationFrame(), 60);
    const std::vector<ReplaceOutcome> outcomes = mContext->handleConfigReplaceJson(nullptr);
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_TRUE(outcomes[0].applied);
    EXPECT_TRUE(outcomes[1].applied);
    EXPECT_TRUE(outcomes[2].applied);
    EXPECT_FALSE(outcomes[3].applied);

    const Rgba8* f = kFileColours.data();
    const struct {
        int64_t frame;
        Rgba8 main, dtext, title, badge;
    } cases[] = {{0, f[0], f[2], kGrey, f[4]}, {30, f[1], kGrey, f[3], f[4]}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        const std::vector<Rgba8> pixels = drawFrame(c.frame);
        EXPECT_TRUE(PixelNear(at(pixels, 4, 4), c.main, 1));
        EXPECT_TRUE(PixelNear(at(pixels, 20, 4), c.dtext, 1));
        EXPECT_TRUE(PixelNear(at(pixels, 20, 12), c.title, 1));
        EXPECT_TRUE(PixelNear(at(pixels, 4, 12), c.badge, 1));
    }
}

TEST_F(DynamicAssemblyTest, APlacedKeyOfExactlyDimgIsKept) {
    // The placed layer's key is "dimg" itself: entry 1 looks for "dimg.1", not "dtext.1".
    const std::string assets = R"({"key": "k_s_a", "type": 3, "name": "s_a"}, )"
                               R"({"key": "user", "type": 1, "name": "user.png", "size": [16, 8]})";
    const std::string text =
        R"({"config_v": 3, "type": 2, "uuid": "dynamic-dimg", "fps": 30, "size": [32, 16], )"
        R"("segments": [)" +
        comp("A", kWidth, kHeight,
             {layer("k_s_a", 0, 0, "dimg"), layer("user", 16, 0, "dimg.1"),
              layer("user", 16, 8, "dtext.1")}) +
        R"(], "sources": [)" + sourceComp("s_a") + R"(], "assets": [)" + assets + "]}";
    mFolder.write("tpl/ze.json", text);
    buildWithDescription(R"([{"main_file": ")" + mFiles[0] +
                             R"(", "replaces": [{"type": 1, "file": ")" + mFiles[1] + R"("}]}])",
                         false);
    ASSERT_TRUE(mContext->valid());
    const std::vector<ReplaceOutcome> outcomes = mContext->handleConfigReplaceJson(nullptr);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].applied);
    const std::vector<Rgba8> pixels = drawFrame(0);
    EXPECT_TRUE(PixelNear(at(pixels, 4, 4), kFileColours[0], 1));
    EXPECT_TRUE(PixelNear(at(pixels, 20, 4), kFileColours[1], 1));
    EXPECT_TRUE(PixelNear(at(pixels, 20, 12), kGrey, 1));
}

TEST_F(DynamicAssemblyTest, DynamicTextEntriesArePaintedByTheCallback) {
    // Segment A shows its user file through "dimg_1" and has a text slot "dtext_1.1" (at x 16),
    // a media slot "dtext_1.2" (at y 8) and a text slot "badge" (at x 16, y 8). Both text slots
    // show assets whose "ui" makes them text. Two groups with main files fill A's two copies;
    // the third group names "badge" by "d_key". Each painted text is a solid picture of its own
    // colour, so the pixels tell which text went where.
    const Rgba8 kPaintedOne = {0, 0, 128, 255};
    const Rgba8 kPaintedTwo = {128, 0, 0, 255};
    const Rgba8 kPaintedBadge = {0, 128, 128, 255};
    writeSolidPng(mFolder.path("tpl/assets/text1.png"), kGrey, 16, 8);
    writeSolidPng(mFolder.path("tpl/assets/text2.png"), kGrey, 16, 8);
    const std::string assets =
        R"({"key": "k_s_a", "type": 3, "name": "s_a"}, )"
        R"({"key": "user", "type": 1, "name": "user.png", "size": [16, 8]}, )"
        R"({"key": "text1", "type": 1, "name": "text1.png", "size": [16, 8], )"
        R"("ui": {"type": 2, "area": [0, 0, 16, 8]}}, )"
        R"({"key": "text2", "type": 1, "name": "text2.png", "size": [16, 8], )"
        R"("ui": {"type": 2, "area": [0, 0, 16, 8]}})";
    const std::string text =
        R"({"config_v": 3, "type": 2, "uuid": "dynamic-text", "fps": 30, "size": [32, 16], )"
        R"("segments": [)" +
        comp("A", kWidth, kHeight,
             {layer("k_s_a", 0, 0, "dimg_1"), layer("text1", 16, 0, "dtext_1.1"),
              layer("user", 0, 8, "dtext_1.2"), layer("text2", 16, 8, "badge")}) +
        R"(], "sources": [)" + sourceComp("s_a") + R"(], "assets": [)" + assets + "]}";
    mFolder.write("tpl/ze.json", text);
    // Group 0's text comes from the entry, group 1's from its "attr" (the entry's is ignored);
    // a type 2 entry with a file is a media entry. Group 0's third entry and the "missing" key
    // have no slot.
    const std::string replace =
        R"([{"main_file": ")" + mFiles[0] +
        R"(", "replaces": [)"
        R"({"type": 2, "text": "One"}, {"type": 2, "file": ")" +
        mFiles[2] + R"("}, {"type": 1, "file": ")" + mFiles[5] +
        R"("}]}, )"
        R"({"main_file": ")" +
        mFiles[1] +
        R"(", "replaces": [)"
        R"({"type": 2, "text": "Ignored", "attr": {"text": "Two"}}, {"type": 2, "file": ")" +
        mFiles[3] +
        R"("}]}, )"
        R"({"replaces": [{"type": 2, "d_key": "badge", "text": "Badge"}, )"
        R"({"type": 1, "d_key": "missing", "file": ")" +
        mFiles[6] + R"("}]}])";
    buildWithDescription(replace, false);
    ASSERT_TRUE(mContext->valid());
    ASSERT_EQ(mContext->durationFrame(), 60);

    // A layer without a source that also answers to "badge" and is met first in the search:
    // the text's description comes from the next target, and this one shows the text too.
    auto* bare = new RenderAVLayer(mContext.get());
    bare->setUIKey("badge");
    mContext->addLayer(bare, true, GroupContent);
    std::vector<RenderLayer*> badges;
    mContext->digLayersByUIKey("badge", badges);
    ASSERT_EQ(badges.size(), 3u);
    ASSERT_EQ(badges.front(), bare);

    std::vector<std::string> painted;
    ReplaceTextPainter painter = [&](const std::string& json) {
        const struct {
            const char* text;
            Rgba8 colour;
        } texts[] = {{"One", kPaintedOne}, {"Two", kPaintedTwo}, {"Badge", kPaintedBadge}};
        for (const auto& t : texts) {
            if (json.find(std::string(R"("default":")") + t.text + "\"") == std::string::npos) {
                continue;
            }
            painted.push_back(t.text);
            const std::string path = mFolder.path(std::string("painted-") + t.text + ".png");
            writeSolidPng(path, t.colour, 16, 8);
            return std::make_pair(path, true);
        }
        return std::make_pair(std::string(), false);
    };
    testing::internal::CaptureStdout();
    const std::vector<ReplaceOutcome> outcomes = mContext->handleConfigReplaceJson(painter);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(painted, (std::vector<std::string>{"One", "Two", "Badge"}));
    const std::vector<bool> applied = {true, true, false, true, true, true, false};
    ASSERT_EQ(outcomes.size(), applied.size());
    for (size_t i = 0; i < applied.size(); ++i) {
        EXPECT_EQ(outcomes[i].applied, applied[i]) << i << ": " << outcomes[i].reason;
    }
    EXPECT_EQ(outcomes[1].type, 1);
    EXPECT_NE(log.find("Can't find replaceable layer on " + mFiles[0] + "!"), std::string::npos)
        << log;
    EXPECT_NE(log.find("Can't find d_key:missing"), std::string::npos) << log;
    ASSERT_NE(bare->boundSource(), nullptr);
    EXPECT_EQ(bare->boundSource()->mainFile(), mFolder.path("painted-Badge.png"));

    const Rgba8* f = kFileColours.data();
    const struct {
        int64_t frame;
        Rgba8 main, text, media;
    } cases[] = {{0, f[0], kPaintedOne, f[2]}, {30, f[1], kPaintedTwo, f[3]}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        const std::vector<Rgba8> pixels = drawFrame(c.frame);
        EXPECT_TRUE(PixelNear(at(pixels, 4, 4), c.main, 1));
        EXPECT_TRUE(PixelNear(at(pixels, 20, 4), c.text, 1));
        EXPECT_TRUE(PixelNear(at(pixels, 4, 12), c.media, 1));
        EXPECT_TRUE(PixelNear(at(pixels, 20, 12), kPaintedBadge, 1));
    }
}

TEST_F(DynamicAssemblyTest, ADynamicTextImageThatDoesNotOpenIsNotApplied) {
    // Segment A has one text slot "dtext_1.1" (at x 16) showing a text area. The painter answers
    // a file that holds no picture: the entry is not applied and the slot shows what it showed.
    writeSolidPng(mFolder.path("tpl/assets/text1.png"), kGrey, 16, 8);
    const std::string assets =
        R"({"key": "k_s_a", "type": 3, "name": "s_a"}, )"
        R"({"key": "user", "type": 1, "name": "user.png", "size": [16, 8]}, )"
        R"({"key": "text1", "type": 1, "name": "text1.png", "size": [16, 8], )"
        R"("ui": {"type": 2, "area": [0, 0, 16, 8]}})";
    mFolder.write("tpl/ze.json",
                  R"({"config_v": 3, "type": 2, "uuid": "dynamic-text-broken", "fps": 30, )"
                  R"("size": [32, 16], "segments": [)" +
                      comp("A", kWidth, kHeight,
                           {layer("k_s_a", 0, 0, "dimg_1"), layer("text1", 16, 0, "dtext_1.1")}) +
                      R"(], "sources": [)" + sourceComp("s_a") + R"(], "assets": [)" + assets +
                      "]}");
    buildWithDescription(
        R"([{"main_file": ")" + mFiles[0] + R"(", "replaces": [{"type": 2, "text": "One"}]}])",
        false);
    ASSERT_TRUE(mContext->valid());
    const Rgba8 before = at(drawFrame(0), 20, 4);
    const std::string broken = mFolder.write("broken.png", "not a picture");
    const std::vector<ReplaceOutcome> outcomes = mContext->handleConfigReplaceJson(
        [&](const std::string&) { return std::make_pair(broken, true); });
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].applied);
    EXPECT_EQ(outcomes[0].reason, "text image did not open");
    const Rgba8 after = at(drawFrame(0), 20, 4);
    EXPECT_TRUE(PixelNear(after, before, 1)) << ToString(after);
}
