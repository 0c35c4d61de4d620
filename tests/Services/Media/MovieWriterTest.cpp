/*
 * Writes movies with MovieWriter and inspects them from outside, with ffprobe, a small MP4 box
 * reader and the project's own MediaProbe and AudioReader. The calls follow one path: open with
 * settings, append pictures and sound with their times, then finish, which produces the file, or
 * cancel, which drops it. The tests also follow the ways a write can fail and check that nothing
 * is left in the folder. Tests that list a folder make one of their own, so that the files of
 * other tests do not show up in it.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <random>
#include <thread>

#include <gtest/gtest.h>

#include "Render/Common/JsonAllocator.h"
#include "RenderPlatforms/Linux/Services/Media/AudioReader.h"
#include "RenderPlatforms/Linux/Services/Media/MediaProbe.h"
#include "RenderPlatforms/Linux/Services/Media/MovieWriter.h"
#include "support/MediaTestSupport.h"

using namespace Tolvane::Core;
using namespace MediaTest;

namespace {

// Returns the first stream of the type, or null if there is none. The pointer leads into the
// document, which must outlive it.
const JsonValue* streamOfType(const JsonDocument& doc, const char* type) {
    if (!doc.HasMember("streams") || !doc["streams"].IsArray()) return nullptr;
    for (const auto& s : doc["streams"].GetArray()) {
        if (s.HasMember("codec_type") && s["codec_type"].IsString() &&
            std::strcmp(s["codec_type"].GetString(), type) == 0)
            return &s;
    }
    return nullptr;
}

// ffprobe reports many numbers as JSON strings, such as "60" for the frames read, so callers
// compare text or convert it. A missing key or a value of another type gives an empty string.
std::string text(const JsonValue& v, const char* key) {
    return v.HasMember(key) && v[key].IsString() ? v[key].GetString() : std::string();
}

// Offsets of the top-level boxes of an MP4 file by type, in file order.
std::vector<std::string> topLevelBoxes(const std::vector<uint8_t>& bytes) {
    // Only the types are returned; the place in the list stands for the order in the file.
    std::vector<std::string> types;
    size_t pos = 0;
    while (pos + 8 <= bytes.size()) {
        // A box starts with its size, four bytes with the highest first, and then four characters
        // of type. The bytes 0, 0, 0, 32 mean that the next box starts 32 bytes after this one,
        // because the size includes the header.
        uint64_t size = (uint64_t(bytes[pos]) << 24) | (bytes[pos + 1] << 16) |
                        (bytes[pos + 2] << 8) | bytes[pos + 3];
        types.emplace_back(reinterpret_cast<const char*>(&bytes[pos + 4]), 4);
        // A size of 1 says that the real size follows the type as eight bytes, as is needed for
        // boxes of 4 GiB and more.
        if (size == 1 && pos + 16 <= bytes.size()) {
            size = 0;
            for (int i = 0; i < 8; ++i) size = (size << 8) | bytes[pos + 8 + i];
        }
        // A box cannot be smaller than its header. Size 0, which means "up to the end of the
        // file", would leave pos where it is and loop forever, so the walk stops here with the
        // type already recorded.
        if (size < 8) break;
        pos += size;
    }
    return types;
}

std::string makeFolder(const std::string& name) {
    const std::string dir = tempFile(name);
    mkdir(dir.c_str(), 0700);
    return dir;
}

// Picture size and rate of the shared test pictures. Tests that write sound switch it on
// themselves.
MovieWriterSettings smallSettings() {
    MovieWriterSettings s;
    s.width = kWidth;
    s.height = kHeight;
    s.frameRate = kFps;
    return s;
}

}  // namespace

TEST(MovieWriter, WritesH264AndAacMp4WithIndexInFront) {
    const std::string dir = makeFolder("out");
    const std::string path = dir + "/movie.mp4";
    writeTestMovie(path);

    JsonDocument doc;
    ASSERT_TRUE(probeWithFFprobe(path, doc));
    const JsonValue* video = streamOfType(doc, "video");
    const JsonValue* audio = streamOfType(doc, "audio");
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(text(*video, "codec_name"), "h264");
    EXPECT_EQ(text(*video, "pix_fmt"), "yuv420p");
    EXPECT_EQ((*video)["width"].GetInt(), kWidth);
    EXPECT_EQ((*video)["height"].GetInt(), kHeight);
    EXPECT_EQ(text(*video, "nb_read_frames"), "60");
    EXPECT_EQ(text(*video, "avg_frame_rate"), "30/1");
    // The video track must last exactly 60/30 s, while the sound may differ by up to one AAC
    // frame: 1024/44100 = 0.023 s, within the 0.03 below.
    EXPECT_NEAR(std::stod(text(*video, "duration")), 2.0, 1e-6);
    EXPECT_EQ(text(*audio, "codec_name"), "aac");
    EXPECT_EQ(text(*audio, "sample_rate"), "44100");
    EXPECT_EQ((*audio)["channels"].GetInt(), 2);
    EXPECT_NEAR(std::stod(text(*audio, "duration")), 2.0, 0.03);
    EXPECT_NEAR(std::stod(text(doc["format"], "duration")), 2.0, 0.03);

    const std::vector<std::string> boxes = topLevelBoxes(readFileBytes(path));
    const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
    const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
    ASSERT_TRUE(moov != boxes.end() && mdat != boxes.end());
    // With moov, the index, in front of mdat, a player can start before it has the whole file.
    EXPECT_LT(moov - boxes.begin(), mdat - boxes.begin())
        << "the index must precede the media data";

    // Only the finished file is left in the folder: the staging file was moved, not copied.
    EXPECT_EQ(folderEntries(dir), std::vector<std::string>{"movie.mp4"});
}

// Packets leave the encoder in decode order, so a frame's successor can leave before it; every
// frame still lasts until the next, and the track exactly as long as its frames, for counts that
// end the picture order in different places.
TEST(MovieWriter, TrackLastsExactlyItsFramesWhateverThePacketOrder) {
    for (int frames : {1, 2, 3, 7, 16, 31, 45}) {
        SCOPED_TRACE(frames);
        const std::string path = tempFile("frames-" + std::to_string(frames) + ".mp4");
        MovieOptions options;
        options.frames = frames;
        // Odd counts use the other kind of test picture, so both kinds are encoded.
        options.quadrants = frames % 2 == 1;
        writeTestMovie(path, options);
        JsonDocument doc;
        ASSERT_TRUE(probeWithFFprobe(path, doc));
        const JsonValue* video = streamOfType(doc, "video");
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(text(*video, "nb_read_frames"), std::to_string(frames));
        EXPECT_EQ(text(*video, "avg_frame_rate"), "30/1");
        // Seven frames must give 7/30 = 0.2333 s: the last frame lasts 1/30 s like the others,
        // although no later frame marks its end.
        EXPECT_NEAR(std::stod(text(*video, "duration")), frames / 30.0, 1e-6);
        unlink(path.c_str());
    }
}

TEST(MovieWriter, StoresDisplayRotationAndDescription) {
    const std::string path = tempFile("rotated.m4v");
    MovieWriterSettings s = smallSettings();
    s.container = MovieContainer::M4V;
    s.rotation = 90;
    s.description = "made by the writer test";
    MovieWriter writer;
    ASSERT_TRUE(writer.open(path, s));
    PixelBuffer frame;
    ASSERT_TRUE(frame.allocate(kWidth, kHeight, PixelFormat::BGRA));
    frame.fill(10, 20, 30, 255);
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(writer.appendVideoFrame(frame, MediaTime(k, kFps)));
    ASSERT_TRUE(writer.finish());

    // FFmpeg reports display rotations counter-clockwise: a quarter clockwise is -90 there.
    const std::string rotation = runCommand(
        "ffprobe -v error -select_streams v:0 -show_entries stream_side_data=rotation -of csv=p=0 "
        "'" +
        path + "'");
    EXPECT_EQ(std::stoi(rotation), -90);
    const std::string description = runCommand(
        "ffprobe -v error -show_entries format_tags=description -of csv=p=0 '" + path + "'");
    // The command's output ends with a newline, which is cut off before comparing.
    EXPECT_EQ(description.substr(0, description.find('\n')), "made by the writer test");

    MediaInfo info;
    ASSERT_TRUE(MediaProbe().probe(path, info));
    EXPECT_EQ(info.rotation, 90);
    // The four values 0, 1, -1, 0 are the cosine, sine, negated sine and cosine of 90 degrees.
    // They must agree with the clockwise rotation reported above.
    EXPECT_NEAR(info.transform[0], 0, 1e-4);
    EXPECT_NEAR(info.transform[1], 1, 1e-4);
    EXPECT_NEAR(info.transform[2], -1, 1e-4);
    EXPECT_NEAR(info.transform[3], 0, 1e-4);
}

TEST(MovieWriter, RefusesFramesNotAfterThePreviousOne) {
    const std::string path = tempFile("order.mp4");
    MovieWriter writer;
    ASSERT_TRUE(writer.open(path, smallSettings()));
    PixelBuffer frame;
    ASSERT_TRUE(frame.allocate(kWidth, kHeight, PixelFormat::BGRA));
    frame.fill(0, 0, 0, 255);
    EXPECT_TRUE(writer.appendVideoFrame(frame, MediaTime(0, kFps)));
    EXPECT_TRUE(writer.appendVideoFrame(frame, MediaTime(1, kFps)));
    EXPECT_FALSE(writer.appendVideoFrame(frame, MediaTime(1, kFps)));
    EXPECT_FALSE(writer.appendVideoFrame(frame, MediaTime(1, 60)));  // earlier, other timescale
    // A refused frame is not a failed write: the writer goes on and accepts the next frame with a
    // later time.
    EXPECT_EQ(writer.status(), MovieWriterStatus::Writing);
    // 100/1000 = 0.1 s lies after the last accepted 1/30 s. Times are compared by value, so the
    // timescale may change from frame to frame.
    EXPECT_TRUE(writer.appendVideoFrame(frame, MediaTime(100, 1000)));
    ASSERT_TRUE(writer.finish());
    EXPECT_EQ(writer.status(), MovieWriterStatus::Completed);
    // Only the three accepted frames are in the file; the two refused ones left no trace.
    EXPECT_EQ(
        runCommand(
            "ffprobe -v error -count_frames -show_entries stream=nb_read_frames -of csv=p=0 '" +
            path + "'"),
        "3\n");
}

// Every way a write can end without finishing leaves no file at the output path and no staging
// file beside it, and a file that was already there survives.
TEST(MovieWriter, UnfinishedWritesLeaveNoFile) {
    // All the cases share this folder, so the check at the end covers what each of them may have
    // left behind.
    const std::string dir = makeFolder("unfinished");
    PixelBuffer frame;
    ASSERT_TRUE(frame.allocate(kWidth, kHeight, PixelFormat::BGRA));
    frame.fill(1, 2, 3, 255);

    {  // cancelled, over an older file
        // The new movie must not touch the older file before finish, so after the cancel its three
        // bytes have to be unchanged.
        const std::string path = dir + "/cancelled.mp4";
        const uint8_t old[] = {'o', 'l', 'd'};
        writeFileBytes(path, old, sizeof old);
        MovieWriter writer;
        ASSERT_TRUE(writer.open(path, smallSettings()));
        ASSERT_TRUE(writer.appendVideoFrame(frame, MediaTime(0, kFps)));
        writer.cancel();
        EXPECT_EQ(writer.status(), MovieWriterStatus::Cancelled);
        EXPECT_FALSE(writer.finish());
        EXPECT_EQ(readFileBytes(path), std::vector<uint8_t>(old, old + sizeof old));
        // Removed by the test itself, as the folder must be empty at the end.
        std::remove(path.c_str());
    }
    {  // destroyed before finishing
        // The scope ends without finish or cancel, so the destructor has to remove the staging
        // file.
        MovieWriter writer;
        ASSERT_TRUE(writer.open(dir + "/dropped.mp4", smallSettings()));
        ASSERT_TRUE(writer.appendVideoFrame(frame, MediaTime(0, kFps)));
    }
    {  // finished without any frame
        MovieWriter writer;
        ASSERT_TRUE(writer.open(dir + "/empty.mp4", smallSettings()));
        EXPECT_FALSE(writer.finish());
        EXPECT_EQ(writer.status(), MovieWriterStatus::Failed);
        EXPECT_FALSE(writer.errorMessage().empty());
    }
    {  // a folder that does not exist, and unusable settings
        // One writer takes all the refused opens in turn, and after them it must refuse frames
        // too.
        MovieWriter writer;
        EXPECT_FALSE(writer.open(dir + "/missing/x.mp4", smallSettings()));
        EXPECT_EQ(writer.status(), MovieWriterStatus::Failed);
        MovieWriterSettings odd = smallSettings();
        odd.width = 1;
        EXPECT_FALSE(writer.open(dir + "/tiny.mp4", odd));
        MovieWriterSettings noRate = smallSettings();
        noRate.frameRate = 0;
        EXPECT_FALSE(writer.open(dir + "/norate.mp4", noRate));
        EXPECT_FALSE(writer.appendVideoFrame(frame, MediaTime(0, kFps)));
    }
    EXPECT_TRUE(folderEntries(dir).empty());
}

TEST(MovieWriter, DiskFullDuringWriteLeavesNoFile) {
    const std::string dir = makeFolder("full");
    const std::string path = dir + "/full.mp4";
    MovieWriterSettings s = smallSettings();
    // At 8,000,000 bits per second and 30 frames per second, a frame may take about 33 KB, so
    // hardly any pictures are needed to pass the limit of 16 KiB set below.
    s.videoBitRate = 8000000;
    MovieWriter writer;
    ASSERT_TRUE(writer.open(path, s));

    // Files of this process may not grow beyond 16 KiB: writes fail as on a full disk.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Only the soft limit is lowered, so the saved one can be restored without privileges. With
    // SIGXFSZ ignored, a write beyond the limit returns an error instead of ending the process.
    rlimit limited = saved;
    limited.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);

    PixelBuffer noise;
    ASSERT_TRUE(noise.allocate(kWidth, kHeight, PixelFormat::BGRA));
    // Noise hardly compresses, which keeps the output large. The fixed seed gives the same
    // pictures on every run.
    std::mt19937 random(7);
    bool appendFailed = false;
    // The encoder and the file layer may hold data back, so the error can surface some frames
    // later or only in finish. The loop therefore ends at the first refusal, and the test judges
    // the result of finish.
    for (int k = 0; k < 120 && !appendFailed; ++k) {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth * 4; ++x) noise.row(y)[x] = uint8_t(random());
        appendFailed = !writer.appendVideoFrame(noise, MediaTime(k, kFps));
    }
    const bool finished = writer.finish();
    // The limit applies to the whole process, so it is lifted before the checks and the tests that
    // follow.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(finished);
    EXPECT_EQ(writer.status(), MovieWriterStatus::Failed);
    EXPECT_FALSE(fileExists(path));
    // The message is built only when the check fails, so the first entry is read only from a list
    // that has one.
    EXPECT_TRUE(folderEntries(dir).empty()) << folderEntries(dir)[0];
}

// An exporter adds its sound track before knowing whether the template has any sound.
TEST(MovieWriter, SoundTrackWithoutSamplesStillGivesAMovie) {
    const std::string path = tempFile("nosound.mp4");
    MovieWriterSettings s = smallSettings();
    // The track is announced but appendAudio is not called; finish must still succeed and keep all
    // 30 pictures.
    s.audio = true;
    MovieWriter writer;
    ASSERT_TRUE(writer.open(path, s));
    PixelBuffer frame;
    ASSERT_TRUE(frame.allocate(kWidth, kHeight, PixelFormat::BGRA));
    frame.fill(9, 9, 9, 255);
    for (int k = 0; k < 30; ++k) ASSERT_TRUE(writer.appendVideoFrame(frame, MediaTime(k, kFps)));
    ASSERT_TRUE(writer.finish()) << writer.errorMessage();
    EXPECT_EQ(runCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                         "stream=nb_read_frames -of csv=p=0 '" +
                         path + "'"),
              "30\n");
}

// The preview recorder appends pictures on its display thread and sound on the audio thread.
TEST(MovieWriter, PicturesAndSoundFromTwoThreads) {
    const std::string path = tempFile("threads.mp4");
    MovieWriterSettings s = smallSettings();
    s.audio = true;
    // The input differs from the file in both respects: 48000 Hz mono goes in, and 44100 Hz stereo
    // is expected below, so the writer has to resample and spread the sound over two channels.
    s.audioInputSampleRate = 48000;
    s.audioInputChannels = 1;
    MovieWriter writer;
    ASSERT_TRUE(writer.open(path, s));
    // The thread uses the writer by reference. Pictures and sound reach it in no fixed order, so
    // only their times can line them up.
    std::thread sound([&writer] {
        std::vector<float> block(480);
        for (int i = 0; i < 200; ++i) {  // 2 s of 10 ms blocks of a mono tone
            // The sample number i * 480 + j runs on across blocks, which keeps the tone free of
            // jumps at their edges. In all, 200 x 480 = 96000 samples make 2 s.
            for (int j = 0; j < 480; ++j)
                block[j] =
                    kToneAmplitude * float(std::sin(2 * M_PI * kToneHz * (i * 480 + j) / 48000.0));
            writer.appendAudio(block.data(), 480, MediaTime(int64_t(i) * 480, 48000));
        }
    });
    PixelBuffer frame;
    ASSERT_TRUE(frame.allocate(kWidth, kHeight, PixelFormat::BGRA));
    for (int k = 0; k < kFrames; ++k) {
        const Bgr c = frameColour(k);
        frame.fill(uint8_t(c.b), uint8_t(c.g), uint8_t(c.r), 255);
        EXPECT_TRUE(writer.appendVideoFrame(frame, MediaTime(k, kFps)));
    }
    // The sound thread must be done before finish, or blocks could still arrive while the file is
    // being completed.
    sound.join();
    ASSERT_TRUE(writer.finish()) << writer.errorMessage();

    JsonDocument doc;
    ASSERT_TRUE(probeWithFFprobe(path, doc));
    const JsonValue* video = streamOfType(doc, "video");
    const JsonValue* audio = streamOfType(doc, "audio");
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(text(*video, "nb_read_frames"), "60");
    EXPECT_EQ(text(*audio, "sample_rate"), "44100");
    EXPECT_EQ((*audio)["channels"].GetInt(), 2);
    EXPECT_NEAR(std::stod(text(*audio, "duration")), 2.0, 0.03);

    // The mono sound is in both channels at its own level.
    AudioReader reader;
    ASSERT_TRUE(reader.open(path));
    double sums[2] = {0, 0};
    int64_t count = 0;
    SampleBuffer block;
    while (reader.readNext(block)) {
        const float* p = reinterpret_cast<const float*>(block.pcm.data());
        for (int i = 0; i < block.frameCount; ++i, ++count) {
            // Frames before 0.1 s (4410) and after about 1.81 s (80000) are left out, so that the
            // start and end of the coded sound do not affect the level. The count runs on across
            // blocks.
            if (count < 4410 || count > 80000) continue;
            sums[0] += double(p[2 * i]) * p[2 * i];
            sums[1] += double(p[2 * i + 1]) * p[2 * i + 1];
        }
    }
    // Each channel is checked alone, so sound in only one of them, or at half level in both, would
    // fail.
    for (double sum : sums)
        EXPECT_NEAR(std::sqrt(sum / (80000 - 4410)), kToneAmplitude / std::sqrt(2.0), 0.02);
}
