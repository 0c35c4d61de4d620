/*
 * Drives the built host binary through the shell and compares its exit code, stdout and stderr
 * with exact expected text. Three exit codes are told apart: 0 for success, 1 for input that
 * cannot be used, and 2 for a command line that is itself wrong. Tests that need files write them
 * to a scratch folder and run the host inside it, so the arguments and the error lines can use
 * bare relative names.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/CodecScratch.h"
#include "tolvane/TLVersion.h"

namespace {

using TolvaneTest::CodecScratch;

struct HostRun {
    // The exit code, or -1 when the shell did not exit normally or could not be started.
    int code;
    std::string out;
    std::string err;
};

// Runs the host in `folder` with the given (already quoted) arguments, keeping stdout and stderr
// apart.
HostRun runHost(const std::string& arguments, const std::string& folder = ".") {
    CodecScratch logs;
    // The redirections apply to the host alone and are opened after the cd, so the log paths and
    // the host's path must be absolute whenever folder is not ".". The single quotes keep spaces
    // intact, but a path holding a single quote would break the command.
    const std::string command = "cd '" + folder + "' && '" + TOLVANE_HOST_PATH + "' " + arguments +
                                " >'" + logs.path("out") + "' 2>'" + logs.path("err") + "'";
    const int status = std::system(command.c_str());
    // The status is the shell's. A host ended by a signal shows up as -1 or as 128 plus the signal
    // number (139 for SIGSEGV), and neither matches a code expected here.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, logs.read("out"), logs.read("err")};
}

TEST(HostCommandLine, VersionPrintsTheLibraryVersion) {
    const HostRun run = runHost("--version");
    EXPECT_EQ(run.code, 0);
    // The version macro is compiled into this test, so a host built with a different version
    // string fails here.
    EXPECT_EQ(run.out, std::string("tolvane ") + TOLVANE_VERSION_STRING + "\n");
    EXPECT_EQ(run.err, "");
}

TEST(HostCommandLine, BadCommandLinesGiveOneLineAndExitWithTwo) {
    // In "unpack -o b --" the "--" only ends the options and does not count as the FILE, so the
    // input is still missing.
    const struct {
        const char* arguments;
        const char* error;
    } kCases[] = {
        {"", "tolvane: no command given; see 'tolvane --help'\n"},
        {"paint x", "tolvane: unknown command 'paint'; see 'tolvane --help'\n"},
        {"render x", "tolvane: no output given (-o OUT.mp4); see 'tolvane render --help'\n"},
        {"render x -o y --no-cache --cache-mb 3",
         "tolvane: --no-cache and --cache-mb exclude each other; see 'tolvane render --help'\n"},
        {"render x -o y --cache-mb 0",
         "tolvane: bad --cache-mb 0 (1 to 65536); see 'tolvane render --help'\n"},
        {"--x", "tolvane: unknown option '--x'; see 'tolvane --help'\n"},
        {"pack a --x", "tolvane: unknown option '--x'; see 'tolvane pack --help'\n"},
        {"pack a -o b --output c",
         "tolvane: only one output may be given; see 'tolvane pack --help'\n"},
        {"pack a --output", "tolvane: --output needs a file name; see 'tolvane pack --help'\n"},
        {"unpack a", "tolvane: no output given (-o OUT); see 'tolvane unpack --help'\n"},
        {"unpack -o b --", "tolvane: no FILE given; see 'tolvane unpack --help'\n"},
        {"info x --bogus", "tolvane: unknown option '--bogus'; see 'tolvane info --help'\n"},
        {"info -- a b", "tolvane: only one FOLDER may be given; see 'tolvane info --help'\n"},
        {"render x -o out.png",
         "tolvane: the output must end in .mp4, .m4v or .mov: out.png; see 'tolvane render "
         "--help'\n"},
        {"render x -o movie",
         "tolvane: the output must end in .mp4, .m4v or .mov: movie; see "
         "'tolvane render --help'\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.arguments);
        // The test creates none of the named inputs, so exit code 2 rather than 1 shows that the
        // command line is judged before its inputs.
        const HostRun run = runHost(c.arguments);
        EXPECT_EQ(run.code, 2);
        // The whole of stderr is compared, so an extra warning or a second line fails the case.
        EXPECT_EQ(run.err, c.error);
        EXPECT_EQ(run.out, "");
    }
}

TEST(HostCommandLine, OutputIsTheLongFormOfO) {
    CodecScratch files;
    files.write("ze.json", "{\"w\": 8}");
    // Must succeed first, as the next command reads the file it packs.
    ASSERT_EQ(runHost("pack ze.json --output packed --v2", files.folder()).code, 0);
    ASSERT_EQ(runHost("unpack --output restored packed", files.folder()).code, 0);
    EXPECT_EQ(files.read("restored"), "{\"w\": 8}");
}

TEST(HostCommandLine, DoubleDashEndsTheOptions) {
    CodecScratch files;
    files.write("--help", "dash");
    // After "--" a name that looks like an option, even "--help", is a file.
    const HostRun packed = runHost("pack -o packed -- --help", files.folder());
    ASSERT_EQ(packed.code, 0) << packed.err;
    // The word after -o is taken as its value even when it starts with "-", so this writes a file
    // named "-x".
    const HostRun unpacked = runHost("unpack -o -x -- packed", files.folder());
    ASSERT_EQ(unpacked.code, 0) << unpacked.err;
    EXPECT_EQ(files.read("-x"), "dash");

    // A folder name that starts with "-" is taken as a folder: a missing one is bad input.
    EXPECT_EQ(runHost("info -- -missing", files.folder()).code, 1);
    // Here "-x" exists, but as the file unpacked above, so a plain file gets the missing-folder
    // message too.
    EXPECT_EQ(runHost("info -- -x", files.folder()).err, "tolvane info: no template folder -x\n");
}

// A description file given in place of its template folder is named in the one error line.
TEST(HostCommandLine, ADescriptionFileInPlaceOfItsFolderIsExplained) {
    CodecScratch files;
    files.write("anim.json", "{}");
    files.write("ze.json", "{}");
    // The advice depends on the name: anim.json has to become data.json in a folder, while ze.json
    // keeps its name and only its folder is to be given. The output out.MP4 also shows that the
    // extension check ignores case, since otherwise that run would end with 2.
    const struct {
        const char* arguments;
        const char* error;
    } kCases[] = {
        {"info anim.json",
         "tolvane info: a template is a folder: put anim.json in a folder as data.json\n"},
        {"render anim.json -o out.MP4",
         "tolvane render: a template is a folder: put anim.json in a folder as data.json\n"},
        {"frame ze.json --time 0 -o x.png",
         "tolvane frame: a template is a folder: give the folder that holds ze.json\n"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.arguments);
        const HostRun run = runHost(c.arguments, files.folder());
        EXPECT_EQ(run.code, 1);
        EXPECT_EQ(run.err, c.error);
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
