#include <gtest/gtest.h>

#include "RenderPlatforms/Linux/Services/Media/MediaInput.h"
#include "RenderPlatforms/Linux/Services/Media/VideoReader.h"
#include "support/MediaTestSupport.h"

using namespace Tolvane::Core;
using namespace MediaTest;

namespace {

const std::string& movie() {
    static const std::string path = [] {
        const std::string p = tempFile("reader.mp4");
        writeTestMovie(p);
        return p;
    }();
    return path;
}

// The same clip with a key frame every 7 frames, so that long jumps ahead seek.
const std::string& shortGopMovie() {
    static const std::string path = [] {
        const std::string p = tempFile("reader-gop7.mp4");
        MovieOptions options;
        options.keyFrameInterval = 7;
        options.audio = false;
        writeTestMovie(p, options);
        return p;
    }();
    return path;
}

// The clip in an MPEG transport stream: its clock starts at an arbitrary time (1.4 s as FFmpeg
// writes it) and it has no key-frame index, so seeks search by time stamps.
const std::string& transportStream() {
    static const std::string path = [] {
        const std::string p = tempFile("reader.ts");
        runCommand("ffmpeg -v error -i '" + movie() + "' -c copy -an '" + p + "'");
        return p;
    }();
    return path;
}

}  // namespace

TEST(VideoReader, ReadsEveryFrameInOrderWithItsTime) {
    VideoReader reader;
    ASSERT_TRUE(reader.open(movie()));
    EXPECT_EQ(reader.outputWidth(), kWidth);
    EXPECT_EQ(reader.outputHeight(), kHeight);
    SampleBuffer frame;
    for (int k = 0; k < kFrames; ++k) {
        ASSERT_TRUE(reader.readNextFrame(frame)) << "frame " << k;
        EXPECT_EQ(frameNumberOf(frame.pixels), k);
        EXPECT_EQ(frame.pts, MediaTime(k, kFps)) << frame.pts.value << "/" << frame.pts.timescale;
        EXPECT_EQ(frame.pixels.width(), kWidth);
        EXPECT_EQ(frame.pixels.row(0)[3], 255);  // opaque
    }
    EXPECT_FALSE(reader.readNextFrame(frame));
    EXPECT_TRUE(reader.isValid());  // the end is not a failure
}

TEST(VideoReader, DeliversRgbaWhenAsked) {
    VideoReaderOptions options;
    options.pixelFormat = PixelFormat::RGBA;
    VideoReader reader;
    ASSERT_TRUE(reader.open(movie(), options));
    SampleBuffer frame;
    ASSERT_TRUE(reader.seek(10.0 / kFps));
    ASSERT_TRUE(reader.readNextFrame(frame));
    EXPECT_EQ(frame.pixels.format(), PixelFormat::RGBA);
    const uint8_t* p = frame.pixels.row(kHeight / 2) + kWidth / 2 * 4;
    const uint8_t bgr[4] = {p[2], p[1], p[0], p[3]};
    EXPECT_EQ(frameNumberOf(bgr), 10);
}

TEST(VideoReader, SeekThenReadNextStartsAtTheFrameShownAtTheTime) {
    VideoReader reader;
    ASSERT_TRUE(reader.open(movie()));
    SampleBuffer frame;
    const struct {
        double seek;
        int first;
    } cases[] = {{1.0, 30}, {0.99, 29}, {0.0, 0}, {1.5 + 0.5 / kFps, 45}, {-3.0, 0}, {10.0, 59}};
    for (const auto& c : cases) {
        ASSERT_TRUE(reader.seek(c.seek)) << c.seek;
        ASSERT_TRUE(reader.readNextFrame(frame)) << c.seek;
        EXPECT_EQ(frameNumberOf(frame.pixels), c.first) << "seek " << c.seek;
        EXPECT_EQ(frame.pts, MediaTime(c.first, kFps));
        if (c.first + 1 < kFrames) {
            ASSERT_TRUE(reader.readNextFrame(frame));
            EXPECT_EQ(frameNumberOf(frame.pixels), c.first + 1);
        } else {
            EXPECT_FALSE(reader.readNextFrame(frame));
        }
    }
}

// Times out of order: forwards frame by frame, inside a frame, short and long jumps ahead,
// backwards, past the end (the last frame holds) and before the start.
TEST(VideoReader, ReadFrameAtFollowsTimesInAnyOrder) {
    using R = VideoReader::FrameResult;
    const struct {
        double time;
        int frame;
        R result;
    } steps[] = {
        {0.0, 0, R::NewFrame},          {0.01, 0, R::SameFrame},
        {1.0 / kFps, 1, R::NewFrame},   {2.0 / kFps, 2, R::NewFrame},
        {5.0 / kFps, 5, R::NewFrame},   {5.6 / kFps, 5, R::SameFrame},
        {1.0, 30, R::NewFrame},         {0.5, 15, R::NewFrame},
        {1.9, 57, R::NewFrame},         {59.0 / kFps, 59, R::NewFrame},
        {5.0, 59, R::SameFrame},        {100.0, 59, R::SameFrame},
        {0.0, 0, R::NewFrame},          {1.5, 45, R::NewFrame},
        {-1.0, 0, R::NewFrame},         {10.0, 59, R::NewFrame},
        {20.0 / kFps, 20, R::NewFrame},
    };
    for (const std::string* path : {&movie(), &shortGopMovie(), &transportStream()}) {
        VideoReader reader;
        ASSERT_TRUE(reader.open(*path)) << *path;
        SampleBuffer frame;
        for (const auto& s : steps) {
            const R result = reader.readFrameAt(s.time, frame);
            EXPECT_EQ(result, s.result) << *path << " at " << s.time;
            EXPECT_EQ(frameNumberOf(frame.pixels), s.frame) << *path << " at " << s.time;
            EXPECT_NEAR(frame.pts.seconds(), double(s.frame) / kFps, 1e-9)
                << *path << " at " << s.time;
        }
    }
}

// The rotated copies are checked against the hand-worked corners and against FFmpeg's own
// upright conversion (its command-line tool turns rotated clips by default).
TEST(VideoReader, RotatedClipsComeOutUpright) {
    enum Quadrant { TopLeft, TopRight, BottomLeft, BottomRight };
    // Colours (BGR) of the stored quadrants: red, green, blue, white.
    const Bgr stored[4] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}, {255, 255, 255}};
    const struct {
        double rotation;
        Quadrant whereRedGoes, whereGreenGoes, whereBlueGoes, whereWhiteGoes;
    } cases[] = {
        {90, TopRight, BottomRight, TopLeft, BottomLeft},
        {180, BottomRight, BottomLeft, TopRight, TopLeft},
        {-90, BottomLeft, TopLeft, BottomRight, TopRight},
    };
    for (const auto& c : cases) {
        const std::string path = tempFile("rotated" + std::to_string(int(c.rotation)) + ".mp4");
        MovieOptions options;
        options.rotation = c.rotation;
        options.quadrants = true;
        options.frames = 2;
        options.audio = false;
        writeTestMovie(path, options);

        const bool quarter = c.rotation != 180;
        const int w = quarter ? kHeight : kWidth;
        const int h = quarter ? kWidth : kHeight;
        auto centre = [&](Quadrant q, const uint8_t* base, int stride) {
            const int x = (q == TopRight || q == BottomRight) ? w * 3 / 4 : w / 4;
            const int y = (q == BottomLeft || q == BottomRight) ? h * 3 / 4 : h / 4;
            return base + y * stride + x * 4;
        };
        auto near = [](const uint8_t* p, Bgr c) {
            return std::abs(p[0] - c.b) <= kColourTolerance &&
                   std::abs(p[1] - c.g) <= kColourTolerance &&
                   std::abs(p[2] - c.r) <= kColourTolerance;
        };
        const Quadrant targets[4] = {c.whereRedGoes, c.whereGreenGoes, c.whereBlueGoes,
                                     c.whereWhiteGoes};

        VideoReader plain;
        ASSERT_TRUE(plain.open(path));
        EXPECT_EQ(plain.info().rotation, c.rotation);
        SampleBuffer frame;
        ASSERT_TRUE(plain.readNextFrame(frame));
        EXPECT_EQ(frame.pixels.width(), kWidth);
        EXPECT_TRUE(
            near(frame.pixels.row(kHeight / 4) + kWidth / 4 * 4, stored[0]));  // stored picture

        VideoReaderOptions upright;
        upright.rotateUpright = true;
        VideoReader reader;
        ASSERT_TRUE(reader.open(path, upright));
        EXPECT_EQ(reader.outputWidth(), w);
        EXPECT_EQ(reader.outputHeight(), h);
        ASSERT_TRUE(reader.readNextFrame(frame));
        ASSERT_EQ(frame.pixels.width(), w);
        ASSERT_EQ(frame.pixels.height(), h);

        const std::string raw =
            runCommand("ffmpeg -v error -i '" + path + "' -frames:v 1 -f rawvideo -pix_fmt bgra -");
        ASSERT_EQ(raw.size(), size_t(w) * h * 4) << "rotation " << c.rotation;
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(
                near(centre(targets[i], frame.pixels.data(), frame.pixels.stride()), stored[i]))
                << "rotation " << c.rotation << " quadrant colour " << i;
            EXPECT_TRUE(near(
                centre(targets[i], reinterpret_cast<const uint8_t*>(raw.data()), w * 4), stored[i]))
                << "FFmpeg disagrees: rotation " << c.rotation << " quadrant colour " << i;
        }
    }
}

TEST(VideoReader, BrokenInputsFailCleanly) {
    const std::vector<uint8_t> good = readFileBytes(movie());
    ASSERT_GT(good.size(), 4000u);
    const std::string empty = tempFile("empty.mp4");
    writeFileBytes(empty, nullptr, 0);
    const std::string text = tempFile("text.mp4");
    const std::string words = "this is not a movie\n";
    writeFileBytes(text, reinterpret_cast<const uint8_t*>(words.data()), words.size());
    const std::string head = tempFile("head.mp4");
    writeFileBytes(head, good.data(), 600);
    // Playlists may name other files; they are not opened at all.
    const std::string playlist = tempFile("list.m3u8");
    const std::string hls =
        "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n" + movie() + "\n#EXT-X-ENDLIST\n";
    writeFileBytes(playlist, reinterpret_cast<const uint8_t*>(hls.data()), hls.size());
    const std::string concat = tempFile("list.ffconcat");
    const std::string list = "ffconcat version 1.0\nfile '" + movie() + "'\n";
    writeFileBytes(concat, reinterpret_cast<const uint8_t*>(list.data()), list.size());
    const std::string audioOnly = tempFile("tone.m4a");
    runCommand("ffmpeg -v error -f lavfi -i sine=frequency=440:duration=0.5 -c:a aac '" +
               audioOnly + "'");

    for (const std::string& path :
         {tempFile("missing.mp4"), empty, text, head, playlist, concat, audioOnly}) {
        VideoReader reader;
        EXPECT_FALSE(reader.open(path)) << path;
        EXPECT_FALSE(reader.isValid());
        SampleBuffer frame;
        EXPECT_FALSE(reader.readNextFrame(frame));
        EXPECT_EQ(reader.readFrameAt(0.5, frame), VideoReader::FrameResult::Error);
    }
    VideoReader audioReaderOfVideo;
    EXPECT_FALSE(audioReaderOfVideo.open(audioOnly));
    EXPECT_TRUE(audioReaderOfVideo.info().hasAudio);
    EXPECT_FALSE(audioReaderOfVideo.info().hasVideo);

    // Cut in the middle (the index is at the front and still complete), and damaged in the
    // middle: whatever decodes is the right frame at the right time, and nothing crashes.
    const std::string half = tempFile("half.mp4");
    writeFileBytes(half, good.data(), good.size() / 2);
    std::vector<uint8_t> damagedBytes = good;
    for (size_t i = good.size() / 2; i < good.size() / 2 + 600; ++i) damagedBytes[i] ^= 0x5A;
    const std::string damaged = tempFile("damaged.mp4");
    writeFileBytes(damaged, damagedBytes.data(), damagedBytes.size());
    for (const std::string& path : {half, damaged}) {
        VideoReader reader;
        ASSERT_TRUE(reader.open(path)) << path;
        SampleBuffer frame;
        int frames = 0;
        while (reader.readNextFrame(frame) && frames < 1000) {
            if (frames < 5) {
                EXPECT_EQ(frameNumberOf(frame.pixels),
                          int(std::lround(frame.pts.seconds() * kFps)));
            }
            ++frames;
        }
        EXPECT_GT(frames, 0) << path;
        EXPECT_LE(frames, kFrames) << path;
        for (double t : {1.9, 0.1, 1.2}) reader.readFrameAt(t, frame);
    }
}

// A damaged FLV clip (found by fuzzing) whose fifth picture header claims 8224 x 25185 pixels:
// that picture used to be decoded and converted (830 MB of BGRA), taking minutes with seeks.
// The decoder now refuses it and the reader goes on with the 32 x 32 pictures around it.
TEST(VideoReader, RefusesPicturesAboveThePixelLimit) {
    const std::string path = std::string(TOLVANE_FIXTURES_DIR) + "/media/flv-huge-picture.flv";
    const std::vector<uint8_t> bytes = readFileBytes(path);
    ASSERT_FALSE(bytes.empty());
    for (const bool fromMemory : {false, true}) {
        SCOPED_TRACE(fromMemory);
        VideoReader reader;
        ASSERT_TRUE(fromMemory ? reader.openMemory(bytes.data(), bytes.size(), "huge.flv")
                               : reader.open(path));
        EXPECT_EQ(reader.info().width, 32);
        SampleBuffer frame;
        int frames = 0;
        while (frames < 100 && reader.readNextFrame(frame)) {
            EXPECT_EQ(frame.pixels.width(), 32) << "frame " << frames;
            EXPECT_EQ(frame.pixels.height(), 32) << "frame " << frames;
            ++frames;
        }
        EXPECT_GT(frames, 4);
        EXPECT_LT(frames, 100);
        for (double t : {0.5, 0.0, 3.0, 1.0}) {
            if (reader.readFrameAt(t, frame) == VideoReader::FrameResult::NewFrame) {
                EXPECT_EQ(frame.pixels.width(), 32) << t;
            }
        }
    }
}

// The bytes of the movie read from memory give the same frames as the file, including random
// access (which seeks in the block); damaged copies (cut short, emptied) fail or stop cleanly.
TEST(VideoReader, ReadsAMovieFromMemoryLikeTheFile) {
    const std::vector<uint8_t> bytes = readFileBytes(movie());
    ASSERT_FALSE(bytes.empty());
    VideoReader reader;
    ASSERT_TRUE(reader.openMemory(bytes.data(), bytes.size(), "memory.mp4"));
    EXPECT_EQ(reader.outputWidth(), kWidth);
    SampleBuffer frame;
    for (const int k : {40, 3, 59, 0}) {
        SCOPED_TRACE(k);
        ASSERT_EQ(reader.readFrameAt(double(k) / kFps, frame), VideoReader::FrameResult::NewFrame);
        EXPECT_EQ(frameNumberOf(frame.pixels), k);
    }
    int frames = 0;
    ASSERT_TRUE(reader.seek(0));
    while (reader.readNextFrame(frame)) ++frames;
    EXPECT_EQ(frames, kFrames);

    VideoReader empty;
    EXPECT_FALSE(empty.openMemory(bytes.data(), 0, "empty.mp4"));
    VideoReader half;
    if (half.openMemory(bytes.data(), bytes.size() / 2, "half.mp4")) {
        while (half.readNextFrame(frame)) {
        }
    }
}

// A demuxer opened and probed by the caller is taken over as it stands: the reader starts at
// the first frame (the packets the probe read ahead are not lost) and seeks as after open.
TEST(VideoReader, ReadsFromAnInputTheCallerProbed) {
    auto input = std::make_unique<MediaInput>();
    ASSERT_TRUE(input->open(movie()));
    MediaInfo probed;
    input->describe(probed);
    VideoReader reader;
    ASSERT_TRUE(reader.open(std::move(input)));
    EXPECT_EQ(reader.info().width, probed.width);
    EXPECT_EQ(reader.outputWidth(), kWidth);
    SampleBuffer frame;
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(reader.readNextFrame(frame)) << "frame " << k;
        EXPECT_EQ(frameNumberOf(frame.pixels), k);
        EXPECT_EQ(frame.pts, MediaTime(k, kFps));
    }
    ASSERT_EQ(reader.readFrameAt(1.0 / kFps, frame), VideoReader::FrameResult::NewFrame);
    EXPECT_EQ(frameNumberOf(frame.pixels), 1);
}

TEST(VideoReader, RefusesAMissingOrClosedInput) {
    VideoReader reader;
    EXPECT_FALSE(reader.open(std::unique_ptr<MediaInput>()));
    EXPECT_FALSE(reader.open(std::make_unique<MediaInput>()));
    EXPECT_FALSE(reader.isOpen());
}
