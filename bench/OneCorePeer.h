// A child process of a benchmark held to one core, for the public player of the format
// (rlottie, used only as a yardstick) to draw in beside the engine.
//
// rlottie runs in a child process of the bench held to one core. Debian's rlottie hands the
// rasterizing of its paths to a pool of as many threads as the machine has cores, whatever the
// process's CPU affinity: run here, it would draw on several cores against the engine's one
// thread. The child pins itself to the core it runs on before rlottie first draws, and the
// pool's threads, made then, inherit that. The bench process itself never calls rlottie, so each
// child makes the pool anew (a pool made before a fork would have no threads in the child).
#pragma once

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#ifdef TOLVANE_HAVE_RLOTTIE
#include <rlottie.h>
#endif

namespace {

class OneCorePeer {
public:
    OneCorePeer() = default;
    OneCorePeer(const OneCorePeer&) = delete;
    OneCorePeer& operator=(const OneCorePeer&) = delete;
    ~OneCorePeer() { stop(); }

    // Forks the child, which pins itself to one core and exits with body's result, body given
    // its end of a socket to this process; false when it could not be started.
    bool start(const std::function<int(int socket)>& body) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return false;
        mChild = fork();
        if (mChild < 0) {
            close(ends[0]);
            close(ends[1]);
            return false;
        }
        if (mChild == 0) {
            close(ends[0]);
            cpu_set_t one;
            CPU_ZERO(&one);
            const int cpu = sched_getcpu();
            if (cpu >= 0) CPU_SET(cpu, &one);
            const bool pinned = cpu >= 0 && sched_setaffinity(0, sizeof one, &one) == 0;
            _exit(pinned ? body(ends[1]) : 3);
        }
        close(ends[1]);
        mSocket = ends[0];
        return true;
    }
    bool send(const void* data, size_t size) { return SendAll(mSocket, data, size); }
    bool receive(void* data, size_t size) { return ReceiveAll(mSocket, data, size); }
    // The same, false when the first byte does not come within ms milliseconds: the child is
    // then ended (stop reports it).
    bool receiveWithin(void* data, size_t size, int ms) {
        pollfd ready{mSocket, POLLIN, 0};
        int n = 0;
        while ((n = poll(&ready, 1, ms)) < 0 && errno == EINTR) {
        }
        if (n <= 0) {
            if (mChild > 0) kill(mChild, SIGKILL);
            return false;
        }
        return receive(data, size);
    }
    // Closes the socket and waits for the child; true when it exited with 0.
    bool stop() {
        if (mChild <= 0) return false;
        close(mSocket);
        mSocket = -1;
        int status = 0;
        while (waitpid(mChild, &status, 0) < 0 && errno == EINTR) {
        }
        mChild = -1;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // Exactly size bytes through the socket; false when the other side has gone.
    static bool SendAll(int socket, const void* data, size_t size) {
        const auto* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t n = ::send(socket, bytes, size, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }
    static bool ReceiveAll(int socket, void* data, size_t size) {
        auto* bytes = static_cast<char*>(data);
        while (size > 0) {
            const ssize_t n = recv(socket, bytes, size, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            bytes += n;
            size -= static_cast<size_t>(n);
        }
        return true;
    }

#ifdef TOLVANE_HAVE_RLOTTIE
    // The child's side for rlottie: answers whether the animation loaded (0.0, or -1.0 and
    // returns 1), then draws each frame number it is sent and answers the seconds renderSync
    // took, until the bench closes the socket.
    static int ServeRlottieFrames(std::unique_ptr<rlottie::Animation> peer, int socket) {
        size_t width = 0, height = 0;
        if (peer) peer->size(width, height);
        const double loaded = peer && width > 0 && height > 0 ? 0.0 : -1.0;
        if (!SendAll(socket, &loaded, sizeof loaded) || loaded < 0.0) return 1;
        std::vector<uint32_t> buffer(width * height);
        for (int64_t frame = 0; ReceiveAll(socket, &frame, sizeof frame);) {
            const auto start = std::chrono::steady_clock::now();
            peer->renderSync(static_cast<size_t>(frame),
                             rlottie::Surface(buffer.data(), width, height, width * 4));
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (!SendAll(socket, &seconds, sizeof seconds)) return 1;
        }
        return 0;
    }
#endif

private:
    pid_t mChild = -1;
    int mSocket = -1;
};

}  // namespace
