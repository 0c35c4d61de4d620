/*
 * Joins random characters, the wall-clock seconds and a counter into an id; the random part makes
 * a clash between processes unlikely.
 */
#include "Audio/TrackIdGenerator.h"

#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <random>

namespace Tolvane {
namespace Audio {

namespace {
constexpr int kRandomCharacters = 15;
constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
}  // namespace

std::string TrackIdGenerator::generateId() {
    static std::atomic<size_t> counter{0};
    static std::mutex generatorLock;
    static std::mt19937 generator{std::random_device{}()};

    char randomPart[kRandomCharacters + 1];
    {
        // The generator changes state on every draw and is shared by all callers; the atomic
        // counter needs no lock.
        std::lock_guard<std::mutex> lock(generatorLock);
        // Both bounds are inclusive and sizeof counts the terminator: 63 - 2 = 61, the last
        // character's index.
        std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof(kAlphabet)) - 2);
        for (int i = 0; i < kRandomCharacters; ++i) randomPart[i] = kAlphabet[pick(generator)];
    }
    randomPart[kRandomCharacters] = '\0';
    const size_t number = ++counter;
    char id[64];
    std::snprintf(id, sizeof id, "%s-%ld-%zu", randomPart, static_cast<long>(std::time(nullptr)), number);
    return id;
}

}  // namespace Audio
}  // namespace Tolvane
