#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/CodecScratch.h"
#include "support/HostRun.h"
#include "tolvane/TLLimits.h"
#include "tolvane/TLPackFile.h"

namespace {

using TolvaneTest::quoted;
using TolvaneTest::runHost;

using TolvaneTest::CodecScratch;

// Runs the host with the given arguments (already quoted) and returns its exit code; stdout and
// stderr go to `logPath`.
std::string binarySample() {
    std::string bytes;
    uint32_t state = 12345;
    for (int i = 0; i < 70000; ++i) {
        state = state * 1103515245u + 12345u;
        bytes.push_back(static_cast<char>(state >> 16));
    }
    return bytes;
}

TEST(HostPack, PackThenUnpackGivesEveryByteBackForBothForms) {
    CodecScratch files, logs;
    const std::string source = binarySample();
    files.write("ze.json", source);
    for (const char* form : {"", " --v2"}) {
        SCOPED_TRACE(form);
        ASSERT_EQ(runHost("pack " + quoted(files.path("ze.json")) + " -o " +
                              quoted(files.path("packed")) + form,
                          logs.path("log")),
                  0)
            << logs.read("log");
        EXPECT_NE(files.read("packed"), source);
        EXPECT_EQ(static_cast<int64_t>(files.read("packed").size()),
                  TLPackFile::packSize(static_cast<int64_t>(source.size()), *form ? 2 : 1));
        ASSERT_EQ(runHost("unpack " + quoted(files.path("packed")) + " -o " +
                              quoted(files.path("restored")),
                          logs.path("log")),
                  0)
            << logs.read("log");
        EXPECT_TRUE(files.read("restored") == source);
    }
    EXPECT_EQ(files.listing(), "packed restored ze.json");  // no temporary files left
}

TEST(HostPack, DamagedPackFailsAndLeavesNoOutput) {
    CodecScratch files, logs;
    files.write("config.json", R"({"w": 720, "h": 1280})");
    for (const char* form : {"", " --v2"}) {
        SCOPED_TRACE(form);
        ASSERT_EQ(runHost("pack " + quoted(files.path("config.json")) + " -o " +
                              quoted(files.path("packed")) + form,
                          logs.path("log")),
                  0);
        const std::string pack = files.read("packed");
        files.write("damaged", pack.substr(0, pack.size() - 1));
        EXPECT_EQ(
            runHost("unpack " + quoted(files.path("damaged")) + " -o " + quoted(files.path("out")),
                    logs.path("log")),
            1);
        EXPECT_NE(logs.read("log").find("is a damaged pack"), std::string::npos)
            << logs.read("log");
        EXPECT_FALSE(files.exists("out"));

        // An existing output stays as it was.
        files.write("kept", "previous");
        EXPECT_EQ(
            runHost("unpack " + quoted(files.path("damaged")) + " -o " + quoted(files.path("kept")),
                    logs.path("log")),
            1);
        EXPECT_EQ(files.read("kept"), "previous");
        std::remove(files.path("kept").c_str());
    }
    EXPECT_EQ(files.listing(), "config.json damaged packed");

    // Not a pack at all, a missing input, a name a version-1 pack cannot hold: bad input.
    EXPECT_EQ(
        runHost("unpack " + quoted(files.path("config.json")) + " -o " + quoted(files.path("out")),
                logs.path("log")),
        1);
    EXPECT_EQ(runHost("pack " + quoted(files.path("missing")) + " -o " + quoted(files.path("out")),
                      logs.path("log")),
              1);
    const std::string longName(52, 'n');
    files.write(longName, "x");
    EXPECT_EQ(runHost("pack " + quoted(files.path(longName)) + " -o " + quoted(files.path("out")),
                      logs.path("log")),
              1);
    EXPECT_FALSE(files.exists("out"));
}

// A file the engine could read whose pack it could not (a version-1 pack adds 76 bytes to 256 MiB
// less 64) is refused up front with the pack's size in the error line; an older output stays.
TEST(HostPack, APackPastTheBoundIsRefusedWithItsSize) {
    CodecScratch files;
    const int64_t size = TLLimits::maxTemplateFileBytes() - 64;
    files.write("big.json", "{}");
    ASSERT_EQ(truncate(files.path("big.json").c_str(), size), 0);
    files.write("packed", "older");
    EXPECT_EQ(
        runHost("pack " + quoted(files.path("big.json")) + " -o " + quoted(files.path("packed")),
                files),
        1);
    const std::string err = files.read("stderr");
    EXPECT_NE(err.find("tolvane pack: cannot pack " + files.path("big.json") + " into " +
                       files.path("packed") + ": the pack would hold " + std::to_string(size + 76) +
                       " bytes, more than a template file may"),
              std::string::npos)
        << err;
    EXPECT_EQ(files.read("packed"), "older");
}

// An existing output that is not a regular file (a named pipe, a folder) is refused and left as
// it was; a link to a regular file is replaced like the file.
TEST(HostPack, RefusesOutputsThatAreNotRegularFiles) {
    CodecScratch files, logs;
    files.write("ze.json", "{}");
    ASSERT_EQ(mkfifo(files.path("pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(files.path("folder").c_str(), 0700), 0);
    ASSERT_EQ(
        runHost("pack " + quoted(files.path("ze.json")) + " -o " + quoted(files.path("packed")),
                logs.path("log")),
        0);
    for (const char* output : {"pipe", "folder"}) {
        SCOPED_TRACE(output);
        EXPECT_EQ(
            runHost("pack " + quoted(files.path("ze.json")) + " -o " + quoted(files.path(output)),
                    logs.path("log")),
            1);
        EXPECT_EQ(
            runHost("unpack " + quoted(files.path("packed")) + " -o " + quoted(files.path(output)),
                    logs.path("log")),
            1);
        EXPECT_NE(logs.read("log").find("not a regular file"), std::string::npos)
            << logs.read("log");
    }
    struct stat status {};
    ASSERT_EQ(lstat(files.path("pipe").c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    ASSERT_EQ(lstat(files.path("folder").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(files.listing(), "folder packed pipe ze.json");  // nothing staged is left behind
}

// The staging name does not grow with the output's name: the longest valid name still works.
TEST(HostPack, LongOutputNamesStage) {
    CodecScratch files, logs;
    files.write("ze.json", "{}");
    const std::string longName(255, 'o');
    ASSERT_EQ(
        runHost("pack " + quoted(files.path("ze.json")) + " -o " + quoted(files.path(longName)),
                logs.path("log")),
        0)
        << logs.read("log");
    EXPECT_TRUE(files.exists(longName));
    EXPECT_EQ(files.listing(), longName + " ze.json");
}

// Packs carry no checksum: a changed byte inside the content is not detected, as the help says,
// while a pack cut short is.
TEST(HostPack, HelpSaysWhichDamageIsDetected) {
    CodecScratch files, logs;
    files.write("ze.json", binarySample());
    ASSERT_EQ(
        runHost("pack " + quoted(files.path("ze.json")) + " -o " + quoted(files.path("packed")),
                logs.path("log")),
        0);
    std::string pack = files.read("packed");
    pack[pack.size() / 2] = static_cast<char>(pack[pack.size() / 2] ^ 0x10);
    files.write("flipped", pack);
    EXPECT_EQ(
        runHost("unpack " + quoted(files.path("flipped")) + " -o " + quoted(files.path("out")),
                logs.path("log")),
        0);
    EXPECT_NE(files.read("out"), binarySample());
    EXPECT_EQ(runHost("unpack --help", logs.path("log")), 0);
    const std::string help = logs.read("log");
    for (const char* phrase : {"no checksum", "shorter than its header", "padding",
                               "Changed bytes inside the content are not detected"}) {
        EXPECT_NE(help.find(phrase), std::string::npos) << phrase << "\n" << help;
    }
}

TEST(HostPack, BadCommandLinesExitWithTwo) {
    CodecScratch files, logs;
    files.write("a.json", "{}");
    const std::string a = quoted(files.path("a.json"));
    for (const std::string& arguments :
         {"pack " + a, "pack -o " + quoted(files.path("x")), "pack " + a + " -o",
          "pack " + a + " " + a + " -o x", "pack " + a + " -o x --v3", "unpack " + a,
          "unpack " + a + " -o x --v2"}) {
        EXPECT_EQ(runHost(arguments, logs.path("log")), 2) << arguments;
        const std::string log = logs.read("log");
        EXPECT_EQ(log.rfind("tolvane: ", 0), 0u) << log;
        EXPECT_NE(
            log.find("; see 'tolvane " + arguments.substr(0, arguments.find(' ')) + " --help'\n"),
            std::string::npos)
            << log;
        EXPECT_EQ(log.find('\n'), log.size() - 1) << log;  // one line
    }
    EXPECT_EQ(runHost("pack --help", logs.path("log")), 0);
    EXPECT_NE(logs.read("log").find("--v2"), std::string::npos);
    EXPECT_EQ(files.listing(), "a.json");
}

}  // namespace
