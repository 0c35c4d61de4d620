/*
 * Checks the generators of unique identifiers, counters and random text. An identifier is split
 * into its random, time and counter parts, and each part is then tested by its own rule: random
 * parts differ, seconds lie between two clock readings, counters rise by one. The counters are
 * process-wide, so the tests compare values with each other and not with fixed numbers.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Audio/Unique.h"
#include "Render/Foundation/Unique.h"

using namespace Tolvane::Core;

namespace {

struct ParsedID {
    std::string random;
    long seconds = 0;
    unsigned long long counter = 0;
};

bool isAlnumText(const std::string& s) {
    for (char c : s) {
        // The cast matters because isalnum() is undefined for negative values, which a plain char
        // above 127 can be.
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

bool isDigitText(const std::string& s) {
    // Rejecting empty text here keeps std::stol and std::stoull from throwing on a missing number.
    if (s.empty()) return false;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// "<15 letters and digits>-<seconds>-<counter>"
bool parseID(const std::string& id, ParsedID& out) {
    const size_t first = id.find('-');
    // Without the check for npos, first + 1 would wrap to 0 and the search would start over from
    // the beginning.
    const size_t second = first == std::string::npos ? first : id.find('-', first + 1);
    if (second == std::string::npos) return false;
    const std::string random = id.substr(0, first);
    const std::string seconds = id.substr(first + 1, second - first - 1);
    // Takes all that remains, so a third dash lands in the counter and fails the digit test.
    const std::string counter = id.substr(second + 1);
    if (random.size() != 15 || !isAlnumText(random) || !isDigitText(seconds) ||
        !isDigitText(counter))
        return false;
    // The result is filled in after every check has passed; on failure it is left untouched.
    out.random = random;
    out.seconds = std::stol(seconds);
    out.counter = std::stoull(counter);
    return true;
}

}  // namespace

// Identifiers made within one second used to share their random part (the generator was
// re-seeded with the time on every call); now only the shape and the counter order are shared.
TEST(Unique, IdsWithinOneSecondHaveDistinctRandomPartsAndConsecutiveCounters) {
    const long before = static_cast<long>(std::time(nullptr));
    ParsedID a, b, c;
    ASSERT_TRUE(parseID(Unique::GenerateID(), a));
    ASSERT_TRUE(parseID(Unique::GenerateID(), b));
    ASSERT_TRUE(parseID(Unique::GenerateID(), c));
    const long after = static_cast<long>(std::time(nullptr));
    EXPECT_NE(a.random, b.random);
    EXPECT_NE(b.random, c.random);
    // Holds because nothing else in the process draws an identifier between these calls.
    EXPECT_EQ(b.counter, a.counter + 1);
    EXPECT_EQ(c.counter, b.counter + 1);
    EXPECT_GE(a.seconds, before);
    EXPECT_LE(c.seconds, after);

    // The audio module has a generator of its own that follows the same text shape.
    ParsedID audio;
    ASSERT_TRUE(parseID(Tolvane::Audio::Unique::generateId(), audio));
    EXPECT_NE(audio.random, c.random);
}

TEST(Unique, IdsFromManyThreadsAreAllDistinct) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<std::string> ids;
    std::mutex lock;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&] {
            // Collected per thread and merged once under the lock, so the lock does not serialise
            // the generation that is being tested.
            std::vector<std::string> mine;
            for (int i = 0; i < kPerThread; ++i) mine.push_back(Unique::GenerateID());
            std::lock_guard<std::mutex> guard(lock);
            ids.insert(ids.end(), mine.begin(), mine.end());
        });
    }
    for (auto& w : workers) w.join();
    std::set<std::string> randomParts;
    std::set<unsigned long long> counters;
    for (const auto& id : ids) {
        ParsedID p;
        ASSERT_TRUE(parseID(id, p)) << id;
        randomParts.insert(p.random);
        counters.insert(p.counter);
    }
    // All 4 * 500 = 2000 identifiers must differ in the random part alone, and separately in the
    // counter alone.
    EXPECT_EQ(randomParts.size(), ids.size());
    EXPECT_EQ(counters.size(), ids.size());
}

TEST(Unique, CountersAndRandomBuffers) {
    const unsigned long long first = std::stoull(Unique::getUniqueCounter());
    EXPECT_EQ(std::stoull(Unique::getUniqueCounter()), first + 1);

    // Cycles 1..255: find the wrap and check every step on the way.
    uint64_t prev = Unique::getMsgCounter();
    bool wrapped = false;
    // 600 steps exceed two full cycles of 255, so the wrap is met wherever the counter stood at
    // the start.
    for (int i = 0; i < 600; ++i) {
        const uint64_t v = Unique::getMsgCounter();
        ASSERT_GE(v, 1u);
        ASSERT_LE(v, 255u);
        if (prev == 255) {
            EXPECT_EQ(v, 1u);
            wrapped = true;
        } else {
            EXPECT_EQ(v, prev + 1);
        }
        prev = v;
    }
    EXPECT_TRUE(wrapped);

    // The size includes the terminator: a buffer of 1 holds just the null, and one of 16 holds 15
    // characters.
    char one[1] = {'x'};
    Unique::genRandom(one, 1);
    EXPECT_EQ(one[0], '\0');
    char buf[16];
    Unique::genRandom(buf, sizeof buf);
    EXPECT_EQ(std::string(buf).size(), 15u);
    EXPECT_TRUE(isAlnumText(buf)) << buf;
    Unique::genRandom(nullptr, 8);  // ignored
}
