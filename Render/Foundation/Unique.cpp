#include "Render/Foundation/Unique.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <random>

namespace Tolvane::Core {

std::atomic<uint64_t> Unique::kUniqueCounter{1};
std::atomic<uint64_t> Unique::kMsgCounter{0};
const char Unique::alphanum[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

namespace {

constexpr unsigned kAlphabetSize = 62;
// Largest multiple of 62 that fits a byte: bytes at or above it are drawn again, so every
// character is equally likely.
constexpr unsigned kAcceptBelow = 62 * 4;
constexpr size_t kRandomCharsInID = 15;

// Fills the buffer from the kernel's random source, falling back to std::random_device should
// getrandom be unavailable.
void fillRandomBytes(unsigned char* out, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = getrandom(out + got, n - got, 0);
        if (r > 0) {
            got += static_cast<size_t>(r);
        } else if (r < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    if (got == n) return;
    static std::mutex fallbackLock;
    std::lock_guard<std::mutex> guard(fallbackLock);
    static std::random_device device;
    for (; got < n; ++got) out[got] = static_cast<unsigned char>(device());
}

void fillRandomChars(char* out, size_t count) {
    unsigned char bytes[64];
    size_t used = sizeof bytes;
    for (size_t i = 0; i < count;) {
        if (used == sizeof bytes) {
            fillRandomBytes(bytes, sizeof bytes);
            used = 0;
        }
        unsigned v = bytes[used++];
        if (v < kAcceptBelow) out[i++] = Unique::alphanum[v % kAlphabetSize];
    }
}

}  // namespace

std::string Unique::GenerateIDWithCounter(std::atomic<uint64_t>& counter) {
    char random[kRandomCharsInID + 1];
    genRandom(random, sizeof random);
    char buf[kRandomCharsInID + 48];
    std::snprintf(buf, sizeof buf, "%s-%ld-%zu", random, static_cast<long>(std::time(nullptr)),
                  static_cast<size_t>(counter.fetch_add(1)));
    return buf;
}

std::string Unique::GenerateID() { return GenerateIDWithCounter(kUniqueCounter); }

std::string Unique::getUniqueCounter() { return std::to_string(kUniqueCounter.fetch_add(1) + 1); }

uint64_t Unique::getMsgCounter() {
    // One compare-and-swap for the reset and the increment, so two threads never both wrap.
    uint64_t cur = kMsgCounter.load();
    uint64_t next;
    do {
        next = cur >= 255 ? 1 : cur + 1;
    } while (!kMsgCounter.compare_exchange_weak(cur, next));
    return next;
}

void Unique::genRandom(char* buffer, size_t length) {
    if (!buffer || length == 0) return;
    fillRandomChars(buffer, length - 1);
    buffer[length - 1] = '\0';
}

}  // namespace Tolvane::Core
