// The exporter on small ZE2 folders drawn for real: what the delegate hears, what reaches the
// file (upright pictures that match the tree's own frames, the range, the sound), and what is
// left behind when an export is cancelled or fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Render/GPU/GLContextPool.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "RenderPlatforms/Linux/Services/Media/AudioReader.h"
#include "RenderPlatforms/Linux/Services/Media/SampleBuffer.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"
#include "RenderPlatforms/Linux/Services/Video/OffscreenFrameTarget.h"
#include "ThrowingTestEffects.h"
#include "support/GLTestContext.h"
#include "support/MediaTestSupport.h"
#include "support/ScratchFolder.h"
#include "tolvane/MainQueue.h"
#include "tolvane/TLTemplate.h"
#include "tolvane/TLTemplateRender.h"

using namespace Tolvane::Core;
namespace fs = std::filesystem;

namespace {

// A 64 x 32 template at 30 fps: dark grey, its top half light grey, and a white 8 x 8 square
// whose left edge moves one pixel per frame along the bottom half. Greys keep the comparison
// about the pictures: 4:2:0 chroma would smear the edges of saturated colours. An effect named
// runs on the square (flag 4 of the layer switches its effects on).
std::string templateText(int frames, const std::string& effect = "") {
    const std::string effects = effect.empty()
                                    ? std::string()
                                    : R"(, {"m": "ADBE Effect Parade", "g": 2, "gs": [{"m": ")" +
                                          effect + R"(", "g": 1, "i": 0, "s": [8, 8], "gs": []}]})";
    const std::string n = std::to_string(frames);
    const std::string seconds = std::to_string(frames / 30.0);
    return R"({"config_v": 3, "type": 1, "main": "main", "fps": 30, "duration": )" + n +
           R"(, "size": [64, 32],
    "assets": [
        {"key": "blue", "type": 4, "name": "#FF404040", "size": [64, 32]},
        {"key": "red", "type": 4, "name": "#FFC0C0C0", "size": [64, 16]},
        {"key": "white", "type": 4, "name": "#FFFFFFFF", "size": [8, 8]}
    ],
    "comps": [{"name": "main", "id": 1, "fps": 30, "duration": )" +
           n + R"(, "size": [64, 32], "layers": [
        {"l": 0, "f": 1, "a": 1, "s": "blue", "t": [0, 0, 0], "r": [0, 0, )" +
           seconds + R"(],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [32, 16, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "v": [32, 16, 0]}]}]}},
        {"l": 0, "f": 1, "a": 2, "s": "red", "t": [0, 0, 0], "r": [0, 0, )" +
           seconds + R"(],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [32, 8, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "v": [32, 8, 0]}]}]}},
        {"l": 0, "f": )" +
           std::string(effect.empty() ? "1" : "5") +
           R"(, "a": 3, "s": "white", "t": [0, 0, 0], "r": [0, 0, )" + seconds + R"(],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [0, 0, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "k": [
                 {"t": 0, "i": 1, "v": [0, 20, 0]},
                 {"t": 2, "i": 1, "v": [60, 20, 0]}]}]})" +
           effects + R"(]}}
    ]}]})";
}

class Recorder : public TLTemplateRenderDelegate {
public:
    void templateRenderStarted() override { add("started"); }
    void templateRenderProgress(float progress) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mProgress.push_back(progress);
    }
    void templateRenderFinished(const std::string& path) override {
        add("finished");
        std::lock_guard<std::mutex> lock(mMutex);
        mPath = path;
    }
    void templateRenderFailed(const ZEError& error) override {
        add("failed");
        std::lock_guard<std::mutex> lock(mMutex);
        mError = error;
    }
    void templateRenderCancelled() override { add("cancelled"); }

    void add(const std::string& event) {
        std::lock_guard<std::mutex> lock(mMutex);
        mEvents.push_back(event);
    }

    std::mutex mMutex;
    std::vector<std::string> mEvents;
    std::vector<float> mProgress;
    std::string mPath;
    ZEError mError;
};

struct Exporter {
    std::shared_ptr<TLTemplate> tlTemplate;
    std::shared_ptr<TLTemplateRender> render;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

    Exporter(const std::string& folder, const std::string& output) {
        tlTemplate = TLTemplate::create(folder, TLTemplate::kTypeRender);
        render = TLTemplateRender::create(tlTemplate, "");
        if (!render) return;
        render->setDelegate(recorder);
        render->setOutputPath(output);
    }
    // Until the export ended and every report was delivered.
    void wait() {
        render->waitUntilDone();
        MainQueue::shared().waitUntilIdle();
    }
};

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<PixelBuffer> decodeAll(const std::string& path) {
    std::vector<PixelBuffer> frames;
    VideoReader reader;
    if (!reader.open(path)) return frames;
    SampleBuffer sample;
    while (reader.readNextFrame(sample)) {
        frames.emplace_back();
        frames.back().copyFrom(sample.pixels);
    }
    return frames;
}

// PSNR over R, G and B of a decoded BGRA picture against a drawn RGBA one of the same size.
double psnr(const PixelBuffer& bgra, const PixelBuffer& rgba) {
    if (bgra.width() != rgba.width() || bgra.height() != rgba.height()) return 0;
    double sum = 0;
    for (int y = 0; y < bgra.height(); ++y) {
        const uint8_t* a = bgra.row(y);
        const uint8_t* b = rgba.row(y);
        for (int x = 0; x < bgra.width(); ++x) {
            for (int c = 0; c < 3; ++c) {
                const double d = double(a[x * 4 + 2 - c]) - double(b[x * 4 + c]);
                sum += d * d;
            }
        }
    }
    const double mse = sum / (3.0 * bgra.width() * bgra.height());
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

class TLTemplateRenderTest : public TolvaneTest::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        writeTemplate(3);
    }
    void writeTemplate(int frames, const std::string& effect = "") {
        std::ofstream(mScratch.path() + "/ze.json", std::ios::trunc)
            << templateText(frames, effect);
    }
    std::string folder() const { return mScratch.path(); }
    std::string out() const { return mOutFolder.path() + "/out.mp4"; }

    // The tree's own frames, drawn on the test's context at the export's size.
    std::vector<PixelBuffer> drawnFrames(int count) {
        std::vector<PixelBuffer> frames(static_cast<size_t>(count));
        Config config = TemplateOpener::OpenConfig(folder());
        OffscreenFrameTarget target;
        EXPECT_TRUE(target.create(64, 32));
        RenderContext context(&config, mGL->context(), OffscreenFrameTarget::kContextFlip,
                              OffscreenFrameTarget::kContextTexture, target.contextFramebuffer());
        EXPECT_TRUE(context.valid());
        for (int k = 0; k < count; ++k) {
            context.setCurrentCompTime(TimeUnit(k, 30.0));
            context.draw();
            EXPECT_TRUE(target.readPixels(frames[static_cast<size_t>(k)]));
        }
        return frames;
    }

    TolvaneTest::ScratchFolder mScratch{"template-render"};
    TolvaneTest::ScratchFolder mOutFolder{"template-render-out"};
};

}  // namespace

TEST_F(TLTemplateRenderTest, ThreeFramesUprightWithProgressAndOneFinish) {
    Exporter e(folder(), out());
    ASSERT_TRUE(e.render);
    EXPECT_EQ(e.render->videoWidth(), 64);
    EXPECT_EQ(e.render->videoHeight(), 32);
    ASSERT_TRUE(e.tlTemplate->commit());
    ASSERT_TRUE(e.render->start());
    e.wait();
    EXPECT_EQ(e.recorder->mEvents, (std::vector<std::string>{"started", "finished"}));
    EXPECT_EQ(e.recorder->mProgress, (std::vector<float>{1.0f / 3, 2.0f / 3, 1.0f}));
    EXPECT_EQ(e.recorder->mPath, out());
    const std::vector<PixelBuffer> frames = decodeAll(out());
    ASSERT_EQ(frames.size(), 3u);
    // Upright: light grey on top, dark grey below, away from the edge between them and from the
    // square.
    const uint8_t* top = frames[0].row(4) + 40 * 4;
    const uint8_t* bottom = frames[0].row(28) + 40 * 4;
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(top[c], 0xC0, 6) << "channel " << c;
        EXPECT_NEAR(bottom[c], 0x40, 6) << "channel " << c;
    }
    EXPECT_FALSE(e.render->start()) << "one export per commit";
    // The render thread carries its name, cut to the 15 characters Linux keeps.
    bool named = false;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        named = named || name == "com.tl.render.t";
    }
    EXPECT_TRUE(named);
}

TEST_F(TLTemplateRenderTest, SetUpAndStartRules) {
    EXPECT_EQ(TLTemplateRender::create(TLTemplate::create(folder(), TLTemplate::kTypePlayer), ""),
              nullptr);
    EXPECT_EQ(TLTemplateRender::create(nullptr, ""), nullptr);
    writeTemplate(30);
    GLContextPool* pool = GLContextPool::shared();
    const size_t contextsBefore = pool->workingCount();
    {
        Exporter e(folder(), out());
        ASSERT_TRUE(e.render);
        EXPECT_FALSE(e.render->start()) << "start before commit";
        ASSERT_TRUE(e.render->commit());
        ASSERT_TRUE(e.render->commit()) << "a second commit releases the first and builds again";
        EXPECT_EQ(pool->workingCount(), contextsBefore + 1) << "one GL context after two commits";
        ASSERT_TRUE(e.render->start());
        EXPECT_FALSE(e.render->start()) << "start while running";
        EXPECT_FALSE(e.render->commit()) << "commit while running";
        e.wait();
        EXPECT_EQ(e.recorder->mEvents, (std::vector<std::string>{"started", "finished"}));
        EXPECT_EQ(decodeAll(out()).size(), 30u);
    }
    EXPECT_EQ(pool->workingCount(), contextsBefore) << "everything given back";
}

TEST_F(TLTemplateRenderTest, CancelAndUnwritableOutputWriteNothing) {
    writeTemplate(60);
    {
        std::ofstream(out()) << "older";
        Exporter e(folder(), out());
        ASSERT_TRUE(e.render->commit());
        ASSERT_TRUE(e.render->start());
        e.render->cancel();
        {
            std::lock_guard<std::mutex> lock(e.recorder->mMutex);
            // "started" comes through the main queue and may not have arrived yet: only the
            // cancel itself must have been heard before cancel returns.
            const std::vector<std::string>& heard = e.recorder->mEvents;
            EXPECT_NE(std::find(heard.begin(), heard.end(), "cancelled"), heard.end())
                << "heard before cancel returns";
        }
        e.wait();
        // Started is posted to the main queue, cancelled heard at once: both, once each.
        std::vector<std::string> events = e.recorder->mEvents;
        std::sort(events.begin(), events.end());
        EXPECT_EQ(events, (std::vector<std::string>{"cancelled", "started"}));
        EXPECT_EQ(readAll(out()), "older");
        EXPECT_EQ(std::distance(fs::directory_iterator(mOutFolder.path()), {}), 1);
        EXPECT_FALSE(e.render->start()) << "cancelled: nothing committed any more";
    }
    {
        const std::string plainFile = mOutFolder.path() + "/plain";
        std::ofstream(plainFile) << "x";
        Exporter e(folder(), plainFile + "/out.mp4");
        ASSERT_TRUE(e.render->commit());
        ASSERT_TRUE(e.render->start());
        e.wait();
        EXPECT_EQ(e.recorder->mEvents, (std::vector<std::string>{"started", "failed"}));
        EXPECT_EQ(e.recorder->mError.domain(), "ZEError");
        EXPECT_EQ(e.recorder->mError.code(), 1100);
        EXPECT_FALSE(e.recorder->mError.message().empty());
    }
}

// A frame whose drawing runs out of memory or throws on the render thread ends the export: the
// delegate hears one failure naming the frame and why, after the progress of the frames before
// it, waitUntilDone returns, nothing is left at the output path (the older file stays), and
// everything is given back, so the exporter commits and exports again.
TEST_F(TLTemplateRenderTest, AFrameThatThrowsFailsTheExport) {
    const struct {
        const char* effect;
        std::string says;
    } cases[] = {
        {TolvaneTest::OutOfMemoryTestEffect::kMatchName, "cannot draw frame 2: out of memory"},
        {TolvaneTest::ExceptionTestEffect::kMatchName,
         std::string("cannot draw frame 2: ") + TolvaneTest::ExceptionTestEffect::kMessage},
    };
    GLContextPool* pool = GLContextPool::shared();
    const size_t contextsBefore = pool->workingCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effect);
        writeTemplate(5, c.effect);
        std::ofstream(out(), std::ios::trunc) << "older";
        {
            TolvaneTest::ThrowingTestEffect::sFromFrame = 2;
            Exporter e(folder(), out());
            ASSERT_TRUE(e.tlTemplate->commit());
            ASSERT_TRUE(e.render->start());
            e.wait();
            EXPECT_FALSE(e.render->isRender());
            EXPECT_EQ(e.recorder->mEvents, (std::vector<std::string>{"started", "failed"}));
            EXPECT_EQ(e.recorder->mError.code(), 1100);
            EXPECT_EQ(e.recorder->mError.message(), c.says);
            EXPECT_LE(e.recorder->mProgress.size(), 2u);
            EXPECT_EQ(readAll(out()), "older");
            EXPECT_EQ(std::distance(fs::directory_iterator(mOutFolder.path()), {}), 1);

            TolvaneTest::ThrowingTestEffect::sFromFrame = INT64_MAX;
            ASSERT_TRUE(e.tlTemplate->commit());
            ASSERT_TRUE(e.render->start());
            e.wait();
            EXPECT_EQ(e.recorder->mEvents.back(), "finished");
            EXPECT_EQ(decodeAll(out()).size(), 5u);
        }
        EXPECT_EQ(pool->workingCount(), contextsBefore) << "everything given back";
    }
}

// Every written frame matches the tree's own frame k (PSNR >= 35 dB) and matches it better than
// its neighbours; the range 0.5 s to 1.5 s writes the 30 frames from frame 15.
TEST_F(TLTemplateRenderTest, FramesMatchTheTreeAndTheRangeStartsAtItsFirstFrame) {
    writeTemplate(60);
    const std::vector<PixelBuffer> drawn = drawnFrames(60);
    Exporter e(folder(), out());
    // A generous rate, so that what is measured is the picture, not the encoder's budget.
    e.render->setBitRate(4000000);
    ASSERT_TRUE(e.render->setRenderTimeRangeStartTime(0.5f, 1.0f));
    EXPECT_EQ(e.render->startIndex(), 15);
    EXPECT_EQ(e.render->endIndex(), 45);
    ASSERT_TRUE(e.render->commit());
    ASSERT_TRUE(e.render->start());
    e.wait();
    ASSERT_EQ(e.recorder->mPath, out());
    const std::vector<PixelBuffer> written = decodeAll(out());
    ASSERT_EQ(written.size(), 30u);
    for (int i = 0; i < 30; ++i) {
        const int k = 15 + i;
        const double own = psnr(written[size_t(i)], drawn[size_t(k)]);
        EXPECT_GE(own, 35.0) << "frame " << k;
        EXPECT_GT(own, psnr(written[size_t(i)], drawn[size_t(k - 1)])) << "frame " << k;
        EXPECT_GT(own, psnr(written[size_t(i)], drawn[size_t(k + 1)])) << "frame " << k;
    }
}

namespace {

// Energy of one frequency in a block of mono samples (Goertzel), normalised by length.
double toneEnergy(const std::vector<float>& mono, size_t begin, size_t count, double hz) {
    const double w = 2 * M_PI * hz / 44100.0;
    const double coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = begin; i < begin + count; ++i) {
        const double s = mono[i] + coeff * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return (s1 * s1 + s2 * s2 - coeff * s1 * s2) / (double(count) * count);
}

}  // namespace

// The sound example: its music (440 Hz) sounds through the whole export and its clip's own
// sound (1000 Hz) exactly while the clip is shown, from 1 s to 2 s of the template. A range
// export's file starts at 0 with the range's start, sound included.
TEST_F(TLTemplateRenderTest, SoundExampleMixesMusicAndTheClipsSound) {
    struct Case {
        const char* name;
        float rangeStart, rangeLength;  // length 0: the whole template
        double fileSeconds;
        double clipFrom, clipTo;  // where the file carries the clip's sound
    };
    const Case cases[] = {
        {"whole template", 0, 0, 3.0, 1.0, 2.0},
        {"range 0.5 s to 2.5 s", 0.5f, 2.0f, 2.0, 0.5, 1.5},
    };
    const std::string example = std::string(TOLVANE_EXAMPLES_DIR) + "/ze2-sound";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto tlTemplate = TLTemplate::create(example, TLTemplate::kTypeRender);
        tlTemplate->setIsKeepAssetVoice(true);
        auto render =
            TLTemplateRender::create(tlTemplate, TLTemplateRender::templateMusicPath(*tlTemplate));
        ASSERT_TRUE(render);
        auto recorder = std::make_shared<Recorder>();
        render->setDelegate(recorder);
        render->setOutputPath(out());
        if (c.rangeLength > 0) {
            ASSERT_TRUE(render->setRenderTimeRangeStartTime(c.rangeStart, c.rangeLength));
        }
        ASSERT_TRUE(render->commit());
        ASSERT_TRUE(render->start());
        render->waitUntilDone();
        MainQueue::shared().waitUntilIdle();
        ASSERT_EQ(recorder->mPath, out());

        AudioReader reader;
        ASSERT_TRUE(reader.open(out()));
        std::vector<float> mono;
        SampleBuffer block;
        while (reader.readNext(block)) {
            const float* pcm = reinterpret_cast<const float*>(block.pcm.data());
            for (int i = 0; i < block.frameCount; ++i)
                mono.push_back(0.5f * (pcm[2 * i] + pcm[2 * i + 1]));
        }
        ASSERT_GE(mono.size(), size_t(c.fileSeconds * 44100 - 1024));
        const size_t step = 4410;  // 0.1 s
        for (size_t b = 0; b < size_t(std::lround(c.fileSeconds * 10)); ++b) {
            const double t = b * 0.1;
            const double music = toneEnergy(mono, b * step, step, 440);
            const double clip = toneEnergy(mono, b * step, step, 1000);
            EXPECT_GT(music, 1e-4) << "music at " << t << " s";
            if (t >= c.clipFrom + 0.05 && t <= c.clipTo - 0.15) {
                EXPECT_GT(clip, 1e-4) << "clip sound at " << t << " s";
            }
            if (t <= c.clipFrom - 0.15 || t >= c.clipTo + 0.05) {
                EXPECT_LT(clip, 1e-6) << "no clip sound at " << t << " s";
            }
        }
    }
}

namespace {

// A mono 16-bit WAV file of `seconds` of a sine at hz with amplitude 0.5.
void writeSine(const std::string& path, double hz, double seconds) {
    const uint32_t frames = static_cast<uint32_t>(std::lround(seconds * 44100));
    std::string bytes;
    auto u32 = [&](uint32_t v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { bytes.append(reinterpret_cast<const char*>(&v), 2); };
    bytes += "RIFF";
    u32(36 + frames * 2);
    bytes += "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(44100), u32(88200), u16(2), u16(16);
    bytes += "data";
    u32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i)
        u16(static_cast<uint16_t>(
            static_cast<int16_t>(std::lround(16383.5 * std::sin(2 * M_PI * hz * i / 44100.0)))));
    std::ofstream(path, std::ios::binary) << bytes;
}

// The file's sound as one channel (the mean of the two).
std::vector<float> decodedSound(const std::string& path) {
    std::vector<float> mono;
    AudioReader reader;
    if (!reader.open(path)) return mono;
    SampleBuffer block;
    while (reader.readNext(block)) {
        const float* pcm = reinterpret_cast<const float*>(block.pcm.data());
        for (int i = 0; i < block.frameCount; ++i)
            mono.push_back(0.5f * (pcm[2 * i] + pcm[2 * i + 1]));
    }
    return mono;
}

}  // namespace

// Loop music that is one continuous 440 Hz sine (one second, a whole number of periods, so
// that its loop is seamless too) comes out continuous at every frame rate: no 10 ms window of
// the exported track falls below -40 dB (the sine sits at -9 dB), its upward zero crossings
// keep 440 a second, and the track is as long as the video within one AAC frame.
TEST_F(TLTemplateRenderTest, LoopMusicIsContinuousAtEveryFrameRate) {
    const struct {
        double fps;
        float rangeStart, rangeLength;  // length 0: the whole template
        int frames;
    } cases[] = {
        {25, 0, 0, 50}, {29.97, 0, 0, 60}, {30, 0, 0, 60}, {60, 0, 0, 120}, {30, 0.3f, 1.2f, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fps) + " fps from " + std::to_string(c.rangeStart));
        TolvaneTest::ScratchFolder folder("template-sound");
        const std::string fps = std::to_string(c.fps), n = std::to_string(c.frames);
        std::ofstream(folder.path() + "/ze.json")
            << R"({"type": 1, "main": "main", "fps": )" + fps + R"(, "duration": )" + n +
                   R"(, "size": [16, 16], "assets": [
                {"key": "grey", "type": 4, "name": "#FF808080", "size": [16, 16]}],
               "comps": [{"name": "main", "fps": )" +
                   fps + R"(, "duration": )" + n + R"(, "size": [16, 16], "layers": [
                {"s": "grey", "r": [0, 0, 100]}]}]})";
        writeSine(folder.path() + "/music.wav", 440, 1.0);
        auto tlTemplate = TLTemplate::create(folder.path(), TLTemplate::kTypeRender);
        auto render =
            TLTemplateRender::create(tlTemplate, TLTemplateRender::templateMusicPath(*tlTemplate));
        ASSERT_TRUE(render);
        ASSERT_FALSE(TLTemplateRender::templateMusicPath(*tlTemplate).empty());
        auto recorder = std::make_shared<Recorder>();
        render->setDelegate(recorder);
        render->setOutputPath(out());
        if (c.rangeLength > 0) {
            ASSERT_TRUE(render->setRenderTimeRangeStartTime(c.rangeStart, c.rangeLength));
        }
        ASSERT_TRUE(render->commit());
        ASSERT_TRUE(render->start());
        render->waitUntilDone();
        MainQueue::shared().waitUntilIdle();
        ASSERT_EQ(recorder->mPath, out());

        const int64_t exported =
            render->endIndex() > 0 ? render->endIndex() - render->startIndex() : c.frames;
        const double seconds = static_cast<double>(exported) / c.fps;
        const std::vector<float> mono = decodedSound(out());
        EXPECT_NEAR(static_cast<double>(mono.size()), seconds * 44100, 1024);
        const size_t window = 441;
        for (size_t at = 0; at + window <= mono.size() && at + window <= seconds * 44100;
             at += window) {
            double energy = 0;
            for (size_t i = at; i < at + window; ++i) energy += double(mono[i]) * mono[i];
            const double db = 10 * std::log10(energy / window + 1e-30);
            ASSERT_GT(db, -40.0) << "silent 10 ms at " << double(at) / 44100 << " s";
        }
        // Upward zero crossings, past the encoder's first frame, over whole seconds' worth.
        const size_t from = 2048, count = static_cast<size_t>((seconds - 0.1) * 44100) - from;
        int crossings = 0;
        for (size_t i = from + 1; i < from + count && i < mono.size(); ++i)
            crossings += mono[i - 1] < 0 && mono[i] >= 0;
        EXPECT_NEAR(crossings / (static_cast<double>(count) / 44100), 440.0, 2.0);
    }
}

// A template made on a video file exports the file's pictures, frame for frame.
TEST_F(TLTemplateRenderTest, VideoTemplateExportsItsFrames) {
    const std::string clip = mOutFolder.path() + "/clip.mp4";
    MediaTest::MovieOptions options;
    options.frames = 20;
    MediaTest::writeTestMovie(clip, options);
    auto tlTemplate = TLTemplate::createWithVideo(clip, TLTemplate::kTypeRender);
    ASSERT_TRUE(tlTemplate->isVaild());
    auto render = TLTemplateRender::create(tlTemplate, "");
    ASSERT_TRUE(render);
    auto recorder = std::make_shared<Recorder>();
    render->setDelegate(recorder);
    render->setOutputPath(out());
    render->setBitRate(2000000);
    ASSERT_TRUE(render->commit());
    ASSERT_TRUE(render->start());
    render->waitUntilDone();
    MainQueue::shared().waitUntilIdle();
    ASSERT_EQ(recorder->mPath, out());
    const std::vector<PixelBuffer> frames = decodeAll(out());
    ASSERT_EQ(frames.size(), 20u);
    for (int k = 0; k < 20; ++k) {
        EXPECT_EQ(MediaTest::frameNumberOf(frames[size_t(k)]), k) << "frame " << k;
    }
}
