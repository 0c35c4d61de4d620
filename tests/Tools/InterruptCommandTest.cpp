// Ctrl-C and SIGTERM sent to the commands that wait on other threads (render, compose and a
// headless preview) while those threads work or wait on each other: the command ends within
// seconds with 128 + the signal and its "interrupted" line, and leaves no output and no staging
// file. A frame that takes long to draw does not hold the command: a short grace time after the
// signal, it ends without waiting for that frame.
#include <gtest/gtest.h>

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/CodecScratch.h"
#include "support/ReverseClips.h"

namespace {

using TolvaneTest::CodecScratch;
using Clock = std::chrono::steady_clock;

// A ZE2 template of 20 seconds at 30 fps and the given size: one solid layer carrying
// `radialBlurs` CC Radial Blurs of 128 samples a pixel both ways (each takes seconds on a large
// frame in the software rasterizer).
std::string solidTemplate(int width, int height, int radialBlurs) {
    const std::string w = std::to_string(width), h = std::to_string(height);
    std::string effects;
    for (int i = 0; i < radialBlurs; ++i) {
        effects += std::string(i ? ", " : "") +
                   R"({"m": "CC Radial Blur", "g": 1, "i": 0, "s": [)" + w + ", " + h +
                   R"(], "gs": [
            {"m": "CC Radial Blur-0001", "g": 0, "t": 5, "v": 3},
            {"m": "CC Radial Blur-0002", "g": 0, "t": 5, "v": 100},
            {"m": "CC Radial Blur-0003", "g": 0, "t": 5, "v": 100},
            {"m": "CC Radial Blur-0004", "g": 0, "t": 3, "v": [)" +
                   std::to_string(width / 2) + ", " + std::to_string(height / 2) + "]}]}";
    }
    return R"({"config_v": 3, "type": 1, "main": "main", "fps": 30, "duration": 600,
        "size": [)" +
           w + ", " + h + R"(], "assets": [{"key": "bg", "type": 4, "name": "#FF336699",
        "size": [)" +
           w + ", " + h + R"(]}], "comps": [{"name": "main", "id": 1, "fps": 30,
        "duration": 600, "size": [)" +
           w + ", " + h + R"(], "layers": [{"l": 0, "f": 5, "a": 1, "s": "bg", "t": [0, 0, 0],
        "r": [0, 0, 20], "ss": {"m": "ADBE AV Layer", "g": 1, "gs": [
        {"m": "ADBE Effect Parade", "g": 2, "gs": [)" +
           effects + "]}]}}]}]}";
}

bool hasStagingFile(const std::string& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind(".tolvane-stage-", 0) == 0) return true;
    }
    return false;
}

// The host run in the background, its stderr read through a pipe.
class Background {
public:
    explicit Background(const std::vector<std::string>& args) {
        int errPipe[2];
        if (pipe(errPipe) != 0) return;
        mChild = fork();
        if (mChild == 0) {
            dup2(errPipe[1], STDERR_FILENO);
            close(errPipe[0]);
            close(errPipe[1]);
            std::vector<char*> argv{const_cast<char*>("tolvane")};
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(TOLVANE_HOST_PATH, argv.data());
            _exit(127);
        }
        close(errPipe[1]);
        mErr = errPipe[0];
    }
    ~Background() {
        if (mChild > 0 && !mReaped) {
            kill(mChild, SIGKILL);
            waitpid(mChild, nullptr, 0);
        }
        if (mErr >= 0) close(mErr);
    }

    bool started() const { return mChild > 0 && mErr >= 0; }
    const std::string& err() const { return mErrText; }

    // Reads stderr until ready() holds (checked between reads and every 50 ms), the stream
    // ends or the time is up.
    template <typename Ready>
    bool waitUntil(Ready ready, std::chrono::seconds within) {
        const auto deadline = Clock::now() + within;
        while (!ready()) {
            if (Clock::now() >= deadline || !readSome(50)) return ready();
        }
        return true;
    }

    void signal(int number) { kill(mChild, number); }

    // Waits for the process to end, reading the rest of stderr: its exit code, or -1 when it did
    // not exit by itself (killed by a signal, or still running after `within`: then killed).
    int finish(std::chrono::seconds within) {
        const auto deadline = Clock::now() + within;
        int status = 0;
        for (;;) {
            const pid_t done = waitpid(mChild, &status, WNOHANG);
            if (done == mChild) break;
            if (Clock::now() >= deadline) {
                kill(mChild, SIGKILL);
                waitpid(mChild, &status, 0);
                mReaped = true;
                return -1;
            }
            readSome(50);
        }
        mReaped = true;
        while (readSome(0)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // Reads what stderr brings within ms: false once it has ended (and, for 0 ms, when it has
    // nothing more at once).
    bool readSome(int ms) {
        pollfd p{mErr, POLLIN, 0};
        const int ready = poll(&p, 1, ms);
        if (ready == 0) return ms > 0;
        if (ready < 0) return errno == EINTR;
        char buffer[512];
        const ssize_t n = read(mErr, buffer, sizeof buffer);
        if (n <= 0) return false;
        mErrText.append(buffer, static_cast<size_t>(n));
        return true;
    }

    pid_t mChild = -1;
    int mErr = -1;
    bool mReaped = false;
    std::string mErrText;
};

enum class Command { Render, Compose, Preview };

struct Case {
    const char* what;
    Command command;
    bool slowFrame;  // the first frame takes far longer than the grace time to draw
    std::vector<int> signals;
};

}  // namespace

// Each command, interrupted by Ctrl-C and by SIGTERM while its threads draw, encode or wait for
// one another, or while its drawing thread is busy with a frame of a minute (the command then
// ends without it, the same way for either signal), ends within seconds with 130 or 143 and its
// "interrupted" line, leaving only its inputs in the folder: no output, no staging file.
TEST(HostInterrupts, SignalsEndTheWaitingCommandsAndLeaveNothing) {
    const Case cases[] = {
        {"render", Command::Render, false, {SIGINT, SIGTERM}},
        {"render of a slow frame", Command::Render, true, {SIGTERM}},
        {"compose", Command::Compose, false, {SIGINT, SIGTERM}},
        {"headless preview", Command::Preview, false, {SIGINT, SIGTERM}},
        {"headless preview of a slow frame", Command::Preview, true, {SIGINT}},
    };
    CodecScratch files;
    ReverseTest::writeClip(files.path("long.mp4"), ReverseTest::evenTimes(600), 600, true, 320,
                           240);
    std::filesystem::create_directories(files.path("long"));
    files.write("long/ze.json", solidTemplate(1280, 720, 0));
    // Four blurs of a frame of 4096 x 2304: a minute or more of drawing.
    std::filesystem::create_directories(files.path("slow"));
    files.write("slow/ze.json", solidTemplate(4096, 2304, 4));
    const std::string out = files.path("out.mp4");
    for (const Case& c : cases) {
        for (const int signal : c.signals) {
            SCOPED_TRACE(std::string(c.what) + (signal == SIGINT ? ", SIGINT" : ", SIGTERM"));
            const std::string folder = files.path(c.slowFrame ? "slow" : "long");
            std::vector<std::string> args;
            std::string announcement, says;
            switch (c.command) {
                case Command::Render:
                    args = {"render", folder, "-o", out};
                    announcement = "rendering";
                    says = "tolvane render: interrupted; " + out + " was not written";
                    break;
                case Command::Compose:
                    args = {"compose", files.path("long.mp4"), "-o", out};
                    says = "tolvane compose: interrupted; " + out + " was not written";
                    break;
                case Command::Preview:
                    args = {"preview", folder, "--headless", "--frames", "100000"};
                    announcement = "playing";
                    says = "tolvane preview: interrupted";
                    break;
            }
            Background host(args);
            ASSERT_TRUE(host.started());
            // The signal comes once the command is at work: after its announcement, which
            // follows its interrupt handler, or once the compositor's file is being written.
            const bool atWork = host.waitUntil(
                [&] {
                    return announcement.empty()
                               ? hasStagingFile(files.folder())
                               : host.err().find(announcement) != std::string::npos;
                },
                std::chrono::seconds(60));
            ASSERT_TRUE(atWork) << host.err();
            host.signal(signal);
            // -1 also when it still ran 30 s after the signal.
            EXPECT_EQ(host.finish(std::chrono::seconds(30)), 128 + signal) << host.err();
            EXPECT_NE(host.err().find(says), std::string::npos) << host.err();
            EXPECT_EQ(files.listing(), "long long.mp4 slow");
        }
    }
}
