// The run-time face-landmark and segmentation libraries: loaded from absolute paths of regular
// files only, a missing entry left null, model files accepted by their SHA-256 digest, and the
// segmentation mask written into the alpha bytes of the caller's pixels.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <functional>
#include <string>
#include <vector>

#include "Camera/FaceLandmarkLibrary.h"
#include "Camera/PortraitMatting.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/FaceLandmarkFunctions.h"
#include "Render/Sources/PortraitMattingHook.h"
#include "Render/Sources/SharedFrameBuffer.h"
#include "support/ScratchFolder.h"

using namespace Tolvane::Core;

namespace {

const std::string kModel = std::string(TOLVANE_FIXTURES_DIR) + "/face/model.bin";
const std::string kFailingModel = std::string(TOLVANE_FIXTURES_DIR) + "/face/failing-model.bin";
// sha256sum of the two fixture models.
const std::string kModelDigest = "e79df26d6345216038fde1828b711ed9b060f9c78fe5781bb59803f1e3ac715e";
const std::string kFailingDigest =
    "fb4844798ee0febf88c617d0fdc4010652a4f0f0e8c812c1733fb67f1b4dd807";

template <typename Function>
Function fakeEntry(const char* library, const char* name) {
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    return handle != nullptr ? reinterpret_cast<Function>(dlsym(handle, name)) : nullptr;
}

int lastDevice() {
    return fakeEntry<int (*)()>(TOLVANE_FAKE_SEG_LIB, "tlze_fakeseg_last_device")();
}

// The log of run, information lines included.
std::string captureLog(const std::function<void()>& run) {
    const int level = getLoggerLevel();
    setLoggerLevel(3);
    testing::internal::CaptureStdout();
    run();
    std::string log = testing::internal::GetCapturedStdout();
    setLoggerLevel(level);
    return log;
}

class FaceLibraryTest : public testing::Test {
protected:
    void TearDown() override { FaceLandmarkLibrary::unload(); }
};

}  // namespace

TEST_F(FaceLibraryTest, LandmarkLibraryFillsTheTable) {
    ASSERT_TRUE(FaceLandmarkLibrary::load(TOLVANE_FAKE_FACE_LIB));
    FaceLandmarkFunctions table = faceLandmarkFunctions();
    ASSERT_NE(table.createGraph, nullptr);
    ASSERT_NE(table.processPixelBuffer, nullptr);
    ASSERT_NE(table.faceLandmarks, nullptr);
    void* graph = table.createGraph(false, 1);
    EXPECT_EQ(table.startGraph(graph, nullptr) & 1, 1);

    // Frames go to the library with their reference and come back when it lets go of them.
    const int64_t alive = SharedFrameBuffer::aliveCount();
    auto held = fakeEntry<int (*)()>(TOLVANE_FAKE_FACE_LIB, "tlze_fake_frames_held");
    table.processPixelBuffer(graph, SharedFrameBuffer::create(4, 2), 4, 2);
    table.processPixelBuffer(graph, SharedFrameBuffer::create(4, 2), 4, 2);
    EXPECT_EQ(held(), 1);
    EXPECT_EQ(SharedFrameBuffer::aliveCount(), alive + 1);
    table.stopGraph(graph);
    table.destroyGraph(graph);
    EXPECT_EQ(SharedFrameBuffer::aliveCount(), alive);

    EXPECT_EQ(table.faceCount(graph), 1);
    float* points = nullptr;
    void* extra = nullptr;
    int count = 0;
    table.faceLandmarks(graph, 0, &points, &count, &extra);
    EXPECT_EQ(count, 1404);
    ASSERT_NE(points, nullptr);
    EXPECT_FLOAT_EQ(points[3 * 4], 0.5f);
    EXPECT_FLOAT_EQ(points[3 * 4 + 1], 0.55f);
    free(points);
    free(extra);
}

TEST_F(FaceLibraryTest, MissingEntriesAreNullAndBadPathsAreRefused) {
    ASSERT_TRUE(FaceLandmarkLibrary::load(TOLVANE_PARTIAL_FACE_LIB));
    FaceLandmarkFunctions table = faceLandmarkFunctions();
    EXPECT_NE(table.createGraph, nullptr);
    EXPECT_EQ(table.processPixelBuffer, nullptr);
    EXPECT_EQ(table.startGraph, nullptr);
    EXPECT_EQ(table.faceLandmarks, nullptr);

    for (const std::string& path :
         {std::string("libtlze_fakeface.so"), std::string("fixtures/x.so"), std::string(),
          std::string("/nonexistent/libnothing.so")}) {
        const std::string log =
            captureLog([&] { EXPECT_FALSE(FaceLandmarkLibrary::load(path)) << path; });
        EXPECT_FALSE(log.empty()) << path;
        // The table loaded before stays.
        EXPECT_NE(faceLandmarkFunctions().createGraph, nullptr) << path;
    }
    PortraitMatting matting;
    const std::string log =
        captureLog([&] { EXPECT_FALSE(matting.loadLibrary("libtlze_fakeseg.so", kModel, {})); });
    EXPECT_NE(log.find("not an absolute path"), std::string::npos) << log;
}

// dlopen opens whatever a path names: a named pipe would keep it waiting for a writer forever.
TEST_F(FaceLibraryTest, OnlyRegularFilesAreOpenedAsLibraries) {
    TolvaneTest::ScratchFolder scratch("tlze-libs");
    const std::string pipe = scratch.path() + "/libpipe.so";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string folder = scratch.path() + "/libfolder.so";
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    for (const std::string& path : {pipe, folder, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        std::string log = captureLog([&] { EXPECT_FALSE(FaceLandmarkLibrary::load(path)); });
        EXPECT_NE(log.find("not a readable regular file"), std::string::npos) << log;
        PortraitMatting matting;
        log = captureLog([&] { EXPECT_FALSE(matting.loadLibrary(path, kModel, {kModelDigest})); });
        EXPECT_NE(log.find("not a readable regular file"), std::string::npos) << log;
    }
}

TEST_F(FaceLibraryTest, SegmentationOpensAcceptedModelsOnly) {
    PortraitMatting matting;
    // Nothing loaded: no open, no grade.
    EXPECT_FALSE(matting.setGrade(1));
    EXPECT_FALSE(matting.createHandle(kModel, 0));
    ASSERT_TRUE(matting.loadLibrary(TOLVANE_FAKE_SEG_LIB, kModel,
                                    {kModelDigest, "AB" + kFailingDigest.substr(2)}));
    EXPECT_FALSE(matting.setGrade(1));

    struct Case {
        unsigned device;
        int opened;
        const char* name;
    };
    for (const Case& c : {Case{5, 2, "AUTO"}, Case{static_cast<unsigned>(-1), 2, "AUTO"},
                          Case{0, 0, "CPU"}, Case{1, 1, "GPU"}}) {
        const std::string log = captureLog([&] { EXPECT_TRUE(matting.createHandle(c.device)); });
        EXPECT_EQ(lastDevice(), c.opened);
        EXPECT_NE(log.find(std::string("device: ") + c.name), std::string::npos) << log;
    }
    EXPECT_TRUE(matting.setGrade(2));

    // A digest not accepted refuses before anything is opened; the open handle stays.
    const std::string log =
        captureLog([&] { EXPECT_FALSE(matting.createHandle(kFailingModel, 0)); });
    EXPECT_NE(log.find("Model not accepted"), std::string::npos) << log;
    EXPECT_TRUE(matting.hasHandle());
    // An accepted model whose open fails leaves no handle.
    ASSERT_TRUE(matting.loadLibrary(TOLVANE_FAKE_SEG_LIB, kModel, {kModelDigest, kFailingDigest}));
    EXPECT_FALSE(matting.createHandle(kFailingModel, 0));
    EXPECT_FALSE(matting.hasHandle());
    EXPECT_FALSE(matting.createHandle(std::string(TOLVANE_FIXTURES_DIR) + "/face/none.bin", 0));
}

// The model is read in full for its digest, so it is held to a regular file of a bounded size:
// a named pipe (which would wait for a writer), a device (read for ever) or a folder is refused
// unopened, and a file past the bound (sparse here, so that nothing is written) unread. Each
// refusal says which: missing, unreadable, too large, another digest, or refused by the library.
TEST_F(FaceLibraryTest, ModelsAreHeldToBoundedRegularFiles) {
    TolvaneTest::ScratchFolder scratch("tlze-model");
    const std::string pipe = scratch.path() + "/model.pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const std::string large = scratch.path() + "/large.bin";
    {
        FILE* file = std::fopen(large.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    ASSERT_EQ(truncate(large.c_str(), PortraitMatting::kMaxModelBytes + 1), 0);
    const std::string unreadable = scratch.path() + "/unreadable.bin";
    {
        FILE* file = std::fopen(unreadable.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    ASSERT_EQ(chmod(unreadable.c_str(), 0), 0);
    const bool rootReads = access(unreadable.c_str(), R_OK) == 0;

    PortraitMatting matting;
    using Result = PortraitMatting::OpenResult;
    EXPECT_EQ(matting.lastOpenResult(), Result::kOpened);
    ASSERT_TRUE(matting.loadLibrary(TOLVANE_FAKE_SEG_LIB, kModel, {kModelDigest, kFailingDigest}));
    struct Case {
        std::string model;
        Result result;
    };
    const Case cases[] = {
        {kModel, Result::kOpened},
        {"", Result::kModelMissing},
        {scratch.path() + "/none.bin", Result::kModelMissing},
        {pipe, Result::kModelUnreadable},
        {"/dev/zero", Result::kModelUnreadable},
        {scratch.path(), Result::kModelUnreadable},
        {unreadable, rootReads ? Result::kModelNotAccepted : Result::kModelUnreadable},
        {large, Result::kModelTooLarge},
        {std::string(TOLVANE_FIXTURES_DIR) + "/face/failing-model.bin", Result::kModelRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(matting.checkModel(c.model),
                  c.result == Result::kModelRefused ? Result::kOpened : c.result);
        EXPECT_EQ(matting.createHandle(c.model, 0), c.result == Result::kOpened);
        EXPECT_EQ(matting.lastOpenResult(), c.result);
    }
    // A digest that is not accepted.
    ASSERT_TRUE(matting.loadLibrary(TOLVANE_FAKE_SEG_LIB, kModel, {kFailingDigest}));
    EXPECT_FALSE(matting.createHandle(kModel, 0));
    EXPECT_EQ(matting.lastOpenResult(), Result::kModelNotAccepted);
    // No library with a create entry.
    PortraitMatting none;
    EXPECT_FALSE(none.createHandle(kModel, 0));
    EXPECT_EQ(none.lastOpenResult(), Result::kNoLibrary);
}

TEST_F(FaceLibraryTest, MaskGoesIntoTheAlphaBytes) {
    PortraitMatting matting;
    ASSERT_TRUE(matting.loadLibrary(TOLVANE_FAKE_SEG_LIB, kModel, {kModelDigest}));
    std::vector<unsigned char> pixels(32, 0x11);
    // No handle: nothing written.
    EXPECT_FALSE(matting.portraitMatting(pixels.data(), 3, 2, 1, 1, 0));
    EXPECT_EQ(pixels, std::vector<unsigned char>(32, 0x11));
    ASSERT_TRUE(matting.createHandle(0));

    // The fake's ellipse covers every pixel centre of a 3 x 2 picture.
    struct Case {
        int stride;
        int height;
        std::vector<int> written;
    };
    for (const Case& c : {Case{0, 2, {3, 7, 11, 15, 19, 23}}, Case{16, 2, {3, 7, 11, 19, 23, 27}},
                          Case{0, 0, {}}}) {
        pixels.assign(32, 0x11);
        EXPECT_TRUE(matting.portraitMatting(pixels.data(), 3, c.height, 1, 1, c.stride));
        std::vector<unsigned char> expected(32, 0x11);
        for (int byte : c.written) expected[byte] = 255;
        EXPECT_EQ(pixels, expected) << "stride " << c.stride << " height " << c.height;
    }
    // A stride shorter than a row is refused.
    pixels.assign(32, 0x11);
    EXPECT_FALSE(matting.portraitMatting(pixels.data(), 3, 2, 1, 1, 8));
    EXPECT_EQ(pixels, std::vector<unsigned char>(32, 0x11));
}

TEST_F(FaceLibraryTest, InstalledSegmentationServesTheMattingHook) {
    PortraitMatting& matting = PortraitMatting::instance();
    ASSERT_TRUE(matting.loadLibrary(TOLVANE_FAKE_SEG_LIB, kModel, {kModelDigest}));
    matting.install();
    EXPECT_TRUE(openPortraitMatting(7));
    EXPECT_EQ(lastDevice(), 2);
    EXPECT_TRUE(setPortraitMattingGrade(1));
    // A 4 x 4 picture: the fake's ellipse leaves the four corner pixel centres outside.
    std::vector<unsigned char> pixels(64, 0x11);
    ASSERT_TRUE(runPortraitMatting(pixels.data(), 4, 4, 1, 1, 0));
    const int expected[16] = {0,   255, 255, 0,   255, 255, 255, 255,
                              255, 255, 255, 255, 0,   255, 255, 0};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pixels[4 * i + 3], expected[i]) << i;
    EXPECT_EQ(pixels[0], 0x11);
    matting.destroyHandle();
    setPortraitMattingFunction(nullptr);
    setPortraitMattingControls(nullptr, nullptr);
}
