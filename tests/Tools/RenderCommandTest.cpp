// `tolvane render`: the file and the JSON summary, the range, the refused --replace, bad command
// lines, and Ctrl-C leaving nothing behind.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "RenderPlatforms/Linux/Services/Images/PlatformImage.h"
#include "RenderPlatforms/Linux/Services/Images/PngImageReader.h"
#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "support/MediaTestSupport.h"
#include "support/TemplateFolder.h"

namespace {

using TolvaneTest::quoted;
using TolvaneTest::runHost;

using TolvaneTest::CodecScratch;

// The result points into the probe document, so it stays usable only while that document lives
// unchanged. With two streams of one type the first wins, and a type that is not there gives null.
const Tolvane::Core::JsonValue* stream(const Tolvane::Core::JsonDocument& probe, const char* type) {
    for (const auto& s : probe["streams"].GetArray()) {
        if (std::string(s["codec_type"].GetString()) == type) return &s;
    }
    return nullptr;
}

// The command-line cases below lean on this template being 320 x 180 at 30 frames a second for 2
// seconds: a range of 5:6 lies past its end, and a full export has 60 frames.
const std::string kBasic = std::string(TOLVANE_EXAMPLES_DIR) + "/ze2-basic";

}  // namespace

// Each bundled example that can be built is written as H.264 yuv420p at its size and rate with
// all its frames, and AAC 44100 Hz stereo as long as the video within one AAC frame.
TEST(HostRender, WritesTheExamplesAndPrintsASummary) {
    struct Example {
        const char* name;
        int width, height, frames;
        double seconds;
    };
    // The seconds are the frames divided by the rate of 30: 60 / 30 = 2.0 and 90 / 30 = 3.0. These
    // quotients are exact in a double, so the summary's duration can be compared with plain
    // equality.
    const Example examples[] = {{"ze2-basic", 320, 180, 60, 2.0},
                                {"ze2-sound", 160, 90, 90, 3.0},
                                {"ze1-basic", 320, 180, 60, 2.0}};
    for (const Example& e : examples) {
        SCOPED_TRACE(e.name);
        // A fresh scratch for this example, because the listing at the end of the loop must show
        // the files of this run and no others.
        CodecScratch files;
        // Fatal on purpose, as the rest reads what the command wrote. A fatal assertion leaves the
        // whole test, so the examples after a failing one are not tried.
        ASSERT_EQ(runHost("render " + quoted(std::string(TOLVANE_EXAMPLES_DIR) + "/" + e.name) +
                              " -o " + quoted(files.path("out.mp4")),
                          files),
                  0)
            << files.read("stderr");
        Tolvane::Core::JsonDocument summary;
        // stdout has to be one JSON object and nothing else: a stray progress or log line there
        // would make the parse fail, and a failed parse leaves a document that is no object.
        summary.Parse(files.read("stdout").c_str());
        ASSERT_TRUE(summary.IsObject()) << files.read("stdout");
        EXPECT_EQ(std::string(summary["output"].GetString()), files.path("out.mp4"));
        // The length is settled before the elements are read, because RapidJSON asserts on an
        // index past the end of an array.
        ASSERT_TRUE(summary["size"].IsArray() && summary["size"].Size() == 2);
        EXPECT_EQ(summary["size"][0].GetInt(), e.width);
        EXPECT_EQ(summary["size"][1].GetInt(), e.height);
        EXPECT_EQ(summary["rate"].GetDouble(), 30.0);
        EXPECT_EQ(summary["frames"].GetInt(), e.frames);
        EXPECT_EQ(summary["duration"].GetDouble(), e.seconds);
        // The default bit rate is a quarter of a bit per pixel per frame: 0.25 * 30 * 320 * 180 =
        // 432000 for the larger examples and 108000 for the 160 x 90 one.
        EXPECT_EQ(summary["bitRate"].GetInt(), int(0.25 * 30 * e.width * e.height));
        EXPECT_TRUE(summary.HasMember("seconds") && summary.HasMember("framesPerSecond"));
        // stderr is no terminal here: plain progress lines, the last one at the end.
        const std::string last = "render 100% (" + std::to_string(e.frames) + "/" +
                                 std::to_string(e.frames) + " frames)\n";
        EXPECT_NE(files.read("stderr").find(last), std::string::npos) << files.read("stderr");
        // A line only when the percentage changes.
        std::istringstream lines(files.read("stderr"));
        // Starting below zero lets a first line of 0% pass. After that the numbers must strictly
        // rise, so a run of 0, 1, 1 fails at its third line.
        int previous = -1;
        for (std::string line; std::getline(lines, line);) {
            int percent = 0;
            // Lines that do not begin with a progress percentage, such as log output sharing
            // stderr, are passed over instead of being counted as a step.
            if (std::sscanf(line.c_str(), "render %d%%", &percent) != 1) continue;
            EXPECT_GT(percent, previous) << line;
            previous = percent;
        }

        Tolvane::Core::JsonDocument probe;
        // From here the file itself is judged through ffprobe, so a summary that reports the right
        // numbers about a wrong file does not pass.
        ASSERT_TRUE(MediaTest::probeWithFFprobe(files.path("out.mp4"), probe));
        const Tolvane::Core::JsonValue* video = stream(probe, "video");
        const Tolvane::Core::JsonValue* audio = stream(probe, "audio");
        // Both pointers are dereferenced below, and a missing stream comes back from the lookup as
        // null, so this has to stop the test first.
        ASSERT_TRUE(video && audio);
        EXPECT_STREQ((*video)["codec_name"].GetString(), "h264");
        EXPECT_STREQ((*video)["pix_fmt"].GetString(), "yuv420p");
        EXPECT_EQ((*video)["width"].GetInt(), e.width);
        EXPECT_EQ((*video)["height"].GetInt(), e.height);
        // The nominal rate (ffprobe's average is thrown off by the B-frame reordering delay).
        EXPECT_STREQ((*video)["r_frame_rate"].GetString(), "30/1");
        // ffprobe writes this count, the durations and the sample rate as JSON strings, while
        // width, height and channels are numbers; hence the string comparisons and std::stod. The
        // count comes from reading the frames, not from what the container declares.
        EXPECT_EQ(std::string((*video)["nb_read_frames"].GetString()), std::to_string(e.frames));
        // ffprobe prints durations with six decimals, which is what the tolerance allows for.
        EXPECT_NEAR(std::stod((*video)["duration"].GetString()), e.seconds, 1e-6);
        EXPECT_STREQ((*audio)["codec_name"].GetString(), "aac");
        EXPECT_STREQ((*audio)["sample_rate"].GetString(), "44100");
        EXPECT_EQ((*audio)["channels"].GetInt(), 2);
        // One AAC frame is 1024 samples, about 0.023 s at 44100 Hz. Three seconds are 132300
        // samples or 129.2 frames, so the audio cannot be expected to end exactly with the video.
        EXPECT_NEAR(std::stod((*audio)["duration"].GetString()), e.seconds, 1024.0 / 44100);
        // stderr and stdout are the captured streams of the run. A temporary or partial file left
        // beside the output would show up as a further name.
        EXPECT_EQ(files.listing(), "out.mp4 stderr stdout");
    }
}

// The range, size and bit rate options together: 30 frames from 0.5 s, drawn at half size.
TEST(HostRender, RangeSizeAndBitRate) {
    CodecScratch files;
    // One second at 30 frames a second gives the 30 frames expected below, and 160x90 keeps the
    // template's 16:9 shape.
    ASSERT_EQ(
        runHost("render " + quoted(kBasic) + " --range 0.5:1.5 --size 160x90 --bitrate 200000 -o " +
                    quoted(files.path("out.mp4")),
                files),
        0)
        << files.read("stderr");
    Tolvane::Core::JsonDocument summary;
    summary.Parse(files.read("stdout").c_str());
    ASSERT_TRUE(summary.IsObject());
    EXPECT_EQ(summary["frames"].GetInt(), 30);
    EXPECT_EQ(summary["size"][0].GetInt(), 160);
    EXPECT_EQ(summary["size"][1].GetInt(), 90);
    // The default for this size would be 108000, so the value can only come from the option.
    EXPECT_EQ(summary["bitRate"].GetInt(), 200000);
    Tolvane::Core::JsonDocument probe;
    ASSERT_TRUE(MediaTest::probeWithFFprobe(files.path("out.mp4"), probe));
    const Tolvane::Core::JsonValue& video = *stream(probe, "video");
    EXPECT_STREQ(video["nb_read_frames"].GetString(), "30");
    EXPECT_EQ(video["width"].GetInt(), 160);
    EXPECT_EQ(video["height"].GetInt(), 90);
}

// The decode cache changes no frame count or size: with it switched off or given a small budget
// the export is the same length.
TEST(HostRender, DecodeCacheSwitches) {
    // The option goes into the command line unquoted because the second one is two words, an
    // option and its value.
    for (const char* option : {"--no-cache", "--cache-mb 64"}) {
        SCOPED_TRACE(option);
        CodecScratch files;
        ASSERT_EQ(runHost("render " + quoted(kBasic) + " " + option + " -o " +
                              quoted(files.path("out.mp4")),
                          files),
                  0)
            << files.read("stderr");
        Tolvane::Core::JsonDocument summary;
        summary.Parse(files.read("stdout").c_str());
        ASSERT_TRUE(summary.IsObject());
        // The same 60 frames that the first test expects of this template without cache options.
        EXPECT_EQ(summary["frames"].GetInt(), 60);
    }
}

// The output's name picks the container: QuickTime for .mov, Apple's M4V for .m4v.
TEST(HostRender, TheOutputNamePicksTheContainer) {
    // A brand is four characters, which is why "qt" carries two trailing blanks that must stay.
    // The upper-case .M4V also checks that the extension is matched without regard to case.
    const struct {
        const char* name;
        const char* brand;
    } kCases[] = {{"out.mov", "qt  "}, {"out.M4V", "M4V "}, {"out.mp4", "isom"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        CodecScratch files;
        // A fifth of a second is six frames, enough to give a complete file whose header can be
        // read.
        ASSERT_EQ(
            runHost("render " + quoted(kBasic) + " --range 0:0.2 -o " + quoted(files.path(c.name)),
                    files),
            0)
            << files.read("stderr");
        Tolvane::Core::JsonDocument probe;
        ASSERT_TRUE(MediaTest::probeWithFFprobe(files.path(c.name), probe));
        // Reading a member that is not there trips a RapidJSON assertion, so its presence is
        // checked before the brand is looked up.
        ASSERT_TRUE(probe["format"].HasMember("tags"));
        EXPECT_STREQ(probe["format"]["tags"]["major_brand"].GetString(), c.brand);
    }
}

// Runs a list of bad requests aimed at one existing file and checks after each run the exit code,
// an empty stdout and the untouched contents. Code 1 goes with a template, replacement file or
// range that cannot be used, code 2 with arguments that are missing, unknown or carry a refused
// value.
TEST(HostRender, RefusalsLeaveNothingAtTheOutput) {
    CodecScratch files;
    // This parses as JSON but is an object, whereas the descriptions the replace tests see applied
    // are arrays of records.
    files.write("replace.json", "{}");
    // The contents are a marker. A command that merely opened the output for writing before
    // refusing would truncate the file, and the comparison in the loop would notice.
    files.write("old.mp4", "older");
    const std::string out = quoted(files.path("old.mp4"));
    struct Case {
        std::string arguments;
        int code;
    };
    // The two ranges differ in kind: 5:6 is well formed and fails only against a template of 2
    // seconds, so it ends with 1, while 2:1 runs backwards and is wrong whatever the template, so
    // it ends with 2.
    const Case cases[] = {
        {"render " + quoted(kBasic) + " --replace " + quoted(files.path("replace.json")) + " -o " +
             out,
         1},
        {"render " + quoted(files.path("missing")) + " -o " + out, 1},
        {"render " + quoted(kBasic) + " --range 5:6 -o " + out, 1},
        {"render " + quoted(kBasic), 2},
        {"render -o " + out, 2},
        {"render " + quoted(kBasic) + " --range 2:1 -o " + out, 2},
        {"render " + quoted(kBasic) + " --bitrate fast -o " + out, 2},
        {"render " + quoted(kBasic) + " --size 100 -o " + out, 2},
        {"render " + quoted(kBasic) + " --size 640x100 -o " + out, 2},
        {"render " + quoted(kBasic) + " --loud -o " + out, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runHost(c.arguments, files), c.code) << c.arguments << "\n"
                                                       << files.read("stderr");
        EXPECT_EQ(files.read("stdout"), "") << c.arguments;
        EXPECT_EQ(files.read("old.mp4"), "older") << c.arguments;
    }
    // The cases share one scratch, so a leftover from an earlier one is still seen here, after the
    // last.
    EXPECT_EQ(files.listing(), "old.mp4 replace.json stderr stdout");
}

// A template the engine refuses to build (a layer of 257 effects) is refused with the reason in
// render's own error line, not only in the engine's log.
TEST(HostRender, ARefusedTemplateIsRefusedWithItsReason) {
    CodecScratch files;
    std::string effects;
    // 257 is one more than the limit of 256 named in the message. The separator goes before each
    // entry but the first, since a trailing comma would spoil the JSON and the refusal would come
    // for another reason.
    for (int i = 0; i < 257; ++i)
        effects += std::string(i ? ", " : "") + R"({"m": "ADBE Tint", "g": 1, "i": )" +
                   std::to_string(i) + R"(, "gs": []})";
    std::filesystem::create_directory(files.path("tpl"));
    files.write("tpl/ze.json",
                R"({"type": 1, "main": "m", "fps": 10, "size": [8, 8], "assets": [{"key": "red",)"
                R"( "type": 4, "name": "#FF0000", "size": [8, 8]}], "comps": [{"name": "m",)"
                R"( "duration": 10, "size": [8, 8], "layers": [{"l": 0, "f": 1, "a": 1, "s":)"
                R"( "red", "r": [0, 0, 1], "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m":)"
                R"( "ADBE Effect Parade", "g": 2, "gs": [)" +
                    effects + "]}]}}]}]}");
    EXPECT_EQ(
        runHost("render " + quoted(files.path("tpl")) + " -o " + quoted(files.path("out.mp4")),
                files),
        1);
    const std::string err = files.read("stderr");
    // The prefix ties the match to the command's own message. The reason alone could also be found
    // in the engine's log, which shares stderr.
    const std::string head = "tolvane render: cannot build " + files.path("tpl") + ": ";
    const size_t line = err.find(head);
    ASSERT_NE(line, std::string::npos) << err;
    // The search is cut off at the end of that one line. If the line had no newline, the huge
    // length that results is clipped by substr to the end of the text.
    EXPECT_NE(err.substr(line, err.find('\n', line) - line).find("carries more than 256 effects"),
              std::string::npos)
        << err;
    EXPECT_FALSE(files.exists("out.mp4"));
}

// A sticker, filter or camera template is only ever laid over another template: rendering or
// playing one on its own fails with a line that says what it is and which preview option lays
// it over a template, instead of saying there is no template.
TEST(HostRender, OverlayTemplatesSayHowTheyAreShown) {
    // Builds one small template description that differs only in its type. The extra text is
    // spliced in right after the size, so it must be empty or begin with a comma to keep the JSON
    // valid.
    const auto solid = [](int type, const std::string& extra) {
        return R"({"config_v": 3, "type": )" + std::to_string(type) +
               R"(, "main": "m", "fps": 10, "duration": 20, "size": [20, 20])" + extra +
               R"(, "assets": [{"key": "paint", "type": 4, "name": "#FFFF0000", "size": [20, 20]}],
               "comps": [{"name": "m", "id": 1, "fps": 10, "duration": 20, "size": [20, 20],
               "layers": [{"l": 0, "f": 1, "a": 1, "s": "paint", "r": [0, 0, 2]}]}]})";
    };
    TolvaneTest::TemplateFolder sticker, filter, camera, empty;
    sticker.write("ze.json", solid(128, ""));
    filter.write("ze.json", solid(4, ""));
    camera.write("ze.json", solid(256, R"(, "camera": {"filling": 2, "camera_Key": "paint"})"));
    // The contrast case: a description without type or layers must still get the general message,
    // not one of the overlay hints.
    empty.write("ze.json", "{}");
    struct Case {
        // A reference, so the folders have to be declared before the cases and outlive them.
        const TolvaneTest::TemplateFolder& folder;
        std::string says;
    };
    // Each text starts with the blank that follows the folder's path, because the check below
    // joins the two and searches for them as one run of characters.
    const Case cases[] = {
        {sticker,
         " is a sticker template: lay it over a template with 'tolvane preview "
         "TEMPLATE --sticker " +
             sticker.folder() + "'"},
        {filter,
         " is a filter template: lay it over a template with 'tolvane preview "
         "TEMPLATE --filter " +
             filter.folder() + "'"},
        {camera,
         " is a camera template: show a camera in it with 'tolvane preview TEMPLATE "
         "--camera DEVICE --camera-template " +
             camera.folder() + "'"},
        {empty, " holds no template that can be rendered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.folder());
        CodecScratch files;
        EXPECT_EQ(
            runHost("render " + quoted(c.folder.folder()) + " -o " + quoted(files.path("out.mp4")),
                    files),
            1);
        EXPECT_NE(files.read("stderr").find(c.folder.folder() + c.says), std::string::npos)
            << files.read("stderr");
        EXPECT_EQ(files.read("out.mp4"), "");
    }
    // Played on its own, the same.
    CodecScratch files;
    // This reuses the first entry of the list, so the sticker has to stay first. The frame limit
    // would end the preview after one frame should it wrongly start.
    EXPECT_EQ(runHost("preview " + quoted(sticker.folder()) + " --headless --frames 1", files), 1);
    EXPECT_NE(files.read("stderr").find(cases[0].says), std::string::npos) << files.read("stderr");
}

// Ctrl-C cancels the export: exit code 130, and the older file at the output stays.
TEST(HostRender, InterruptCancelsAndWritesNothing) {
    CodecScratch files;
    // A long template: 1280 x 720, 20 seconds.
    const std::string folder = files.path("long");
    ASSERT_EQ(system(("mkdir " + quoted(folder)).c_str()), 0);
    // The stream is a temporary that closes at the end of this statement, so the description is
    // complete on disk before the child reads it. Its 600 frames keep the export busy long enough
    // to be interrupted.
    std::ofstream(folder + "/ze.json")
        << R"({"config_v": 3, "type": 1, "main": "main", "fps": 30, "duration": 600,
        "size": [1280, 720], "assets": [{"key": "bg", "type": 4, "name": "#FF336699",
        "size": [1280, 720]}], "comps": [{"name": "main", "id": 1, "fps": 30, "duration": 600,
        "size": [1280, 720], "layers": [{"l": 0, "f": 1, "a": 1, "s": "bg", "t": [0, 0, 0],
        "r": [0, 0, 20]}]}]})";
    files.write("out.mp4", "older");
    // The child's stderr is read live through this pipe, since the moment for the signal depends
    // on what it has printed so far.
    int errPipe[2];
    ASSERT_EQ(pipe(errPipe), 0);
    // A direct fork and exec gives the process id to signal. With a shell in between, the signal
    // and the exit status could belong to the shell instead of the command.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(errPipe[1], STDERR_FILENO);
        close(errPipe[0]);
        close(errPipe[1]);
        const std::string out = files.path("out.mp4");
        execl(TOLVANE_HOST_PATH, "tolvane", "render", folder.c_str(), "-o", out.c_str(),
              static_cast<char*>(nullptr));
        // Reached only when the exec fails. _exit skips the exit handlers and buffered output
        // copied from the test process, and 127 cannot be mistaken for the 130 expected below.
        _exit(127);
    }
    // The parent has to give up its own write end. While it stayed open, read would never report
    // the end of the stream and the loops below would hang.
    close(errPipe[1]);
    std::string err;
    char buffer[256];
    ssize_t n;
    // The text is gathered across reads because the word may arrive split between two of them. A
    // child that ends early closes the pipe and so ends the loop as well.
    while (err.find("rendering") == std::string::npos &&
           (n = read(errPipe[0], buffer, sizeof buffer)) > 0) {
        err.append(buffer, size_t(n));
    }
    // Sent only once the export has announced itself: before the command handles the signal, the
    // default action would kill the process and there would be no exit code. The child has not
    // been waited for yet, so its id cannot have been reused.
    kill(child, SIGINT);
    while ((n = read(errPipe[0], buffer, sizeof buffer)) > 0) err.append(buffer, size_t(n));
    // The pipe was drained to its end before the wait that follows, because a child blocked on
    // writing to a full pipe would never exit.
    close(errPipe[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Tells a command that handled the signal and left by itself from one that was killed by it;
    // only the former has an exit code.
    ASSERT_TRUE(WIFEXITED(status)) << err;
    // By shell custom this is 128 plus the signal's number, and SIGINT is 2.
    EXPECT_EQ(WEXITSTATUS(status), 130) << err;
    EXPECT_NE(err.find("interrupted"), std::string::npos) << err;
    EXPECT_EQ(files.read("out.mp4"), "older");
    // No captured streams appear here because this run did not go through runHost; a partly
    // written video would.
    EXPECT_EQ(files.listing(), "long out.mp4");
}

namespace {

// A 128 x 64 template of 30 frames in greys (so 4:2:0 chroma leaves the comparison alone): dark,
// its top half light, and a white 16 x 16 square moving two pixels per frame.
const char kMoving[] = R"({"config_v": 3, "type": 1, "main": "main", "fps": 30, "duration": 30,
    "size": [128, 64], "assets": [
        {"key": "dark", "type": 4, "name": "#FF404040", "size": [128, 64]},
        {"key": "light", "type": 4, "name": "#FFC0C0C0", "size": [128, 32]},
        {"key": "white", "type": 4, "name": "#FFFFFFFF", "size": [16, 16]}],
    "comps": [{"name": "main", "id": 1, "fps": 30, "duration": 30, "size": [128, 64], "layers": [
        {"l": 0, "f": 1, "a": 1, "s": "dark", "t": [0, 0, 0], "r": [0, 0, 1],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [64, 32, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "v": [64, 32, 0]}]}]}},
        {"l": 0, "f": 1, "a": 2, "s": "light", "t": [0, 0, 0], "r": [0, 0, 1],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [64, 16, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "v": [64, 16, 0]}]}]}},
        {"l": 0, "f": 1, "a": 3, "s": "white", "t": [0, 0, 0], "r": [0, 0, 1],
         "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [{"m": "ADBE Transform Group", "g": 1, "gs": [
             {"m": "ADBE Anchor Point", "g": 0, "t": 1, "v": [0, 0, 0]},
             {"m": "ADBE Position", "g": 0, "t": 1, "k": [
                 {"t": 0, "i": 1, "v": [0, 24, 0]},
                 {"t": 1, "i": 1, "v": [60, 24, 0]}]}]}]}}]}]})";

// B, G, R, A rows from the top.
struct Picture {
    // The pixels are packed without row padding, so pixel (x, y) starts at (y * width + x) * 4.
    int width = 0, height = 0;
    std::vector<uint8_t> bgra;
};

// Decodes a PNG into a picture and returns false when the decoder gives no image or no pixels. The
// raw buffer belongs to this function once taken, so it is copied into the vector and then
// released with std::free.
bool readPng(const std::string& path, Picture& picture) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = Tolvane::Core::PngImageReader::decode(
        reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!image) return false;
    picture.width = image->width;
    picture.height = image->height;
    uint8_t* pixels = Tolvane::Core::TakeStraightBGRA(*image);
    if (pixels == nullptr) return false;
    picture.bgra.assign(pixels, pixels + size_t(picture.width) * picture.height * 4);
    std::free(pixels);
    return true;
}

// Peak signal-to-noise ratio in dB over blue, green and red, leaving out alpha; higher means
// closer. A size mismatch gives 0 and so fails the thresholds, and identical pictures give 99
// instead of a division by zero. The 35 dB asked for below allows a mean squared error of about
// 20.6, or roughly 4.5 levels per channel.
double psnr(const Tolvane::Core::PixelBuffer& decoded, const Picture& drawn) {
    if (decoded.width() != drawn.width || decoded.height() != drawn.height) return 0;
    double sum = 0;
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // The decoded frame is addressed through its row pointer, while the drawn picture
                // is indexed as one packed block.
                const double d = double(decoded.row(y)[x * 4 + c]) -
                                 double(drawn.bgra[(size_t(y) * drawn.width + x) * 4 + c]);
                sum += d * d;
            }
        }
    }
    const double mse = sum / (3.0 * drawn.width * drawn.height);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace

// Written frames are the pictures `tolvane frame --frame k` draws (PSNR >= 35 dB), frame 10
// matching frame 10 better than frames 9 and 11.
TEST(HostRender, FramesMatchTolvaneFrame) {
    CodecScratch files;
    const std::string folder = files.path("moving");
    ASSERT_EQ(system(("mkdir " + quoted(folder)).c_str()), 0);
    std::ofstream(folder + "/ze.json") << kMoving;
    ASSERT_EQ(runHost("render " + quoted(folder) + " -o " + quoted(files.path("out.mp4")), files),
              0)
        << files.read("stderr");
    const std::vector<Tolvane::Core::PixelBuffer> written =
        MediaTest::readVideoFrames(files.path("out.mp4"));
    // Fatal, because the frames are then taken by index without a further check.
    ASSERT_EQ(written.size(), 30u);
    std::map<int, Picture> drawn;
    for (int k : {9, 10, 11}) {
        const std::string png = files.path("frame" + std::to_string(k) + ".png");
        ASSERT_EQ(runHost("frame " + quoted(folder) + " --frame " + std::to_string(k) + " -o " +
                              quoted(png),
                          files),
                  0)
            << files.read("stderr");
        ASSERT_TRUE(readPng(png, drawn[k]));
    }
    // The moving square makes this sensitive to timing. A shift of one frame changes two columns
    // of 16 pixels at either side of the square, which in a 128 x 64 picture already brings the
    // ratio down to about 26 dB, before coding losses.
    for (int k : {9, 10, 11}) EXPECT_GE(psnr(written[size_t(k)], drawn[k]), 35.0) << "frame " << k;
    const double own = psnr(written[10], drawn[10]);
    // The comparison with the neighbours catches an export that is one frame early or late,
    // independently of how much quality the encoder lost.
    EXPECT_GT(own, psnr(written[10], drawn[9]));
    EXPECT_GT(own, psnr(written[10], drawn[11]));
}

// A ZE1 template is written like a ZE2 one: the example's frames 15 and 30 are the pictures
// `tolvane frame` draws, each matching its own frame better than the other.
TEST(HostRender, ZE1FramesMatchTolvaneFrame) {
    CodecScratch files;
    const std::string example = std::string(TOLVANE_EXAMPLES_DIR) + "/ze1-basic";
    ASSERT_EQ(runHost("render " + quoted(example) + " -o " + quoted(files.path("out.mp4")), files),
              0)
        << files.read("stderr");
    const std::vector<Tolvane::Core::PixelBuffer> written =
        MediaTest::readVideoFrames(files.path("out.mp4"));
    ASSERT_EQ(written.size(), 60u);
    std::map<int, Picture> drawn;
    // Half a second and one second into the example, at 30 frames a second.
    for (int k : {15, 30}) {
        const std::string png = files.path("frame" + std::to_string(k) + ".png");
        ASSERT_EQ(runHost("frame " + quoted(example) + " --frame " + std::to_string(k) + " -o " +
                              quoted(png),
                          files),
                  0)
            << files.read("stderr");
        ASSERT_TRUE(readPng(png, drawn[k]));
    }
    EXPECT_GE(psnr(written[15], drawn[15]), 35.0);
    EXPECT_GE(psnr(written[30], drawn[30]), 35.0);
    // Cross-checked both ways, so frames that were swapped, or one picture repeated throughout,
    // would not pass.
    EXPECT_GT(psnr(written[15], drawn[15]), psnr(written[15], drawn[30]));
    EXPECT_GT(psnr(written[30], drawn[30]), psnr(written[30], drawn[15]));
}
