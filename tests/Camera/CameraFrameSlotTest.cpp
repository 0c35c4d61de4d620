// The hand-off slot between the capture side and the drawing thread: a picture is kept only for
// an outstanding request, a newer one replaces an older pending one, a picture is taken once,
// and no buffer outlives the slot and its owners.
#include <gtest/gtest.h>

#include <memory>

#include "Camera/CameraFrameBuffer.h"
#include "Camera/CameraFrameSlot.h"

using Tolvane::Core::CameraFrameBuffer;
using Tolvane::Core::CameraFrameSlot;

namespace {

std::unique_ptr<CameraFrameBuffer> picture(int64_t number) {
    auto buffer = std::make_unique<CameraFrameBuffer>();
    buffer->allocate(2, 2);
    buffer->setFrameNumber(number);
    return buffer;
}

}  // namespace

TEST(CameraFrameSlot, KeepsOnePictureForAnOutstandingRequest) {
    const int64_t alive = CameraFrameBuffer::aliveCount();
    {
        CameraFrameSlot slot;
        std::unique_ptr<CameraFrameBuffer> capture = picture(0);
        std::unique_ptr<CameraFrameBuffer> current;

        // No request: the picture stays with the capture side.
        EXPECT_FALSE(slot.offer(capture));
        ASSERT_TRUE(capture);
        EXPECT_FALSE(slot.take(current));

        // A request is served once.
        slot.request();
        EXPECT_TRUE(slot.offer(capture));
        EXPECT_FALSE(slot.requested());
        capture = picture(1);
        EXPECT_FALSE(slot.offer(capture));

        // A newer picture replaces the one still pending, whose buffer comes back to be filled.
        slot.request();
        EXPECT_TRUE(slot.offer(capture));
        ASSERT_TRUE(capture);
        EXPECT_EQ(capture->frameNumber(), 0);

        ASSERT_TRUE(slot.take(current));
        EXPECT_EQ(current->frameNumber(), 1);
        // Taken once.
        EXPECT_FALSE(slot.take(current));
        EXPECT_EQ(current->frameNumber(), 1);

        // After a skip the next picture pending is dropped, the one after it taken.
        slot.skipNextTake();
        slot.request();
        capture->setFrameNumber(2);
        EXPECT_TRUE(slot.offer(capture));
        EXPECT_FALSE(slot.take(current));
        EXPECT_EQ(current->frameNumber(), 1);
        if (!capture) capture = picture(3);
        capture->setFrameNumber(3);
        slot.request();
        EXPECT_TRUE(slot.offer(capture));
        ASSERT_TRUE(slot.take(current));
        EXPECT_EQ(current->frameNumber(), 3);
    }
    EXPECT_EQ(CameraFrameBuffer::aliveCount(), alive);
}
