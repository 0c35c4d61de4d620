// Effects for the tests of frames whose drawing fails on the drawing thread: from frame
// sFromFrame of their layer on, preparing them throws, as a frame that runs out of memory or
// meets an exception while it is drawn does. Registered by this test program only.
#pragma once

#include <atomic>
#include <cstdint>

#include "Render/Tree/RenderEffect.h"

namespace TolvaneTest {

class ThrowingTestEffect : public Tolvane::Core::RenderEffect {
public:
    // The first frame that throws, for every such effect; large: none does.
    static std::atomic<int64_t> sFromFrame;

    ThrowingTestEffect(Tolvane::Core::RenderLayer* layer, const char* matchName, bool outOfMemory)
        : RenderEffect(layer, matchName), mOutOfMemory(outOfMemory) {}
    ThrowingTestEffect(const ThrowingTestEffect& other) = default;

    void prepareForFrame(const Tolvane::Core::TimeUnit& time) override;

private:
    bool mOutOfMemory;
};

// Throws std::bad_alloc.
class OutOfMemoryTestEffect : public ThrowingTestEffect {
public:
    static constexpr const char* kMatchName = "TL_Test_OutOfMemory";
    explicit OutOfMemoryTestEffect(Tolvane::Core::RenderLayer* layer)
        : ThrowingTestEffect(layer, kMatchName, true) {}
    OutOfMemoryTestEffect(const OutOfMemoryTestEffect& other) = default;
};

// Throws a std::runtime_error saying kMessage.
class ExceptionTestEffect : public ThrowingTestEffect {
public:
    static constexpr const char* kMatchName = "TL_Test_Exception";
    static constexpr const char* kMessage = "the test effect broke";
    explicit ExceptionTestEffect(Tolvane::Core::RenderLayer* layer)
        : ThrowingTestEffect(layer, kMatchName, false) {}
    ExceptionTestEffect(const ExceptionTestEffect& other) = default;
};

}  // namespace TolvaneTest
