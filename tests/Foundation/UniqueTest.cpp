#include <gtest/gtest.h>

#include <ctime>
#include <mutex>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include "Render/Foundation/AudioUnique.h"
#include "Render/Foundation/Unique.h"

using namespace Tolvane::Core;

namespace {

struct ParsedID {
    std::string random;
    long seconds = 0;
    unsigned long long counter = 0;
};

bool parseID(const std::string& id, ParsedID& out) {
    static const std::regex shape("^([0-9A-Za-z]{15})-([0-9]+)-([0-9]+)$");
    std::smatch m;
    if (!std::regex_match(id, m, shape)) return false;
    out.random = m[1];
    out.seconds = std::stol(m[2]);
    out.counter = std::stoull(m[3]);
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
    EXPECT_EQ(b.counter, a.counter + 1);
    EXPECT_EQ(c.counter, b.counter + 1);
    EXPECT_GE(a.seconds, before);
    EXPECT_LE(c.seconds, after);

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
    EXPECT_EQ(randomParts.size(), ids.size());
    EXPECT_EQ(counters.size(), ids.size());
}

TEST(Unique, CountersAndRandomBuffers) {
    const unsigned long long first = std::stoull(Unique::getUniqueCounter());
    EXPECT_EQ(std::stoull(Unique::getUniqueCounter()), first + 1);

    // Cycles 1..255: find the wrap and check every step on the way.
    uint64_t prev = Unique::getMsgCounter();
    bool wrapped = false;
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

    char one[1] = {'x'};
    Unique::genRandom(one, 1);
    EXPECT_EQ(one[0], '\0');
    char buf[16];
    Unique::genRandom(buf, sizeof buf);
    EXPECT_TRUE(std::regex_match(std::string(buf), std::regex("^[0-9A-Za-z]{15}$"))) << buf;
    Unique::genRandom(nullptr, 8);  // ignored
}
