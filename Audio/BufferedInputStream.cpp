/*
 * Serves reads from a block of bytes held in memory and goes to the source only when the position
 * leaves it. The buffer holds the stream's bytes from mBufferStart up to mLastReadPos, and
 * mPosition moves independently of both. setPosition only records where to go; read and peekByte
 * call ensureBuffered, which moves the held range to the position.
 */
#include "Audio/BufferedInputStream.h"

#include <algorithm>
#include <cstring>

namespace Tolvane::Audio {

namespace {
constexpr int kMinimumBufferSize = 256;
constexpr int kMinimumShortStreamBufferSize = 32;
}  // namespace

BufferedInputStream::BufferedInputStream(InputStream* sourceStream, int bufferSize,
                                         bool deleteSourceWhenDestroyed)
    : mSource(sourceStream, deleteSourceWhenDestroyed) {
    init(bufferSize);
}

BufferedInputStream::BufferedInputStream(InputStream& sourceStream, int bufferSize)
    : mSource(&sourceStream, false) {
    init(bufferSize);
}

void BufferedInputStream::init(int requestedSize) {
    mBufferSize = std::max(kMinimumBufferSize, requestedSize);
    const int64_t sourceLength = mSource->getTotalLength();
    // A short stream needs no more than its own length: 100 bytes get a buffer of 100, 10 bytes
    // one of 32. A negative length leaves the size alone.
    if (sourceLength >= 0 && sourceLength < mBufferSize)
        mBufferSize = std::max(kMinimumShortStreamBufferSize, static_cast<int>(sourceLength));
    mPosition = mBufferStart = mSource->getPosition();
    // An end of 0 marks the buffer as empty, so the first read fills it.
    mLastReadPos = 0;
    mBuffer.assign(static_cast<size_t>(mBufferSize), 0);
}

bool BufferedInputStream::isExhausted() {
    // The source can be at its end while held bytes are still unread, so both conditions are
    // needed.
    return mPosition >= mLastReadPos && mSource->isExhausted();
}

bool BufferedInputStream::setPosition(int64_t newPosition) {
    // No seek happens here, so a position the source refuses shows up later, as a read of 0 bytes.
    mPosition = std::max<int64_t>(0, newPosition);
    return true;
}

bool BufferedInputStream::ensureBuffered() {
    const int64_t keepFrom = mLastReadPos - kBufferOverlap;
    if (mPosition >= mBufferStart && mPosition < keepFrom) return true;

    int64_t bytesHeld;
    // read refills only once the position is outside the held bytes, so this case serves peekByte.
    // With bytes 0 to 255 held and the position at 200, 56 bytes move to the front and up to 200
    // more follow.
    if (mPosition >= mBufferStart && mPosition < mLastReadPos) {
        // The position is in the last bytes of the buffer: keep them and read on after them.
        const auto bytesToKeep = static_cast<int>(mLastReadPos - mPosition);
        std::memmove(mBuffer.data(), mBuffer.data() + (mPosition - mBufferStart),
                     static_cast<size_t>(bytesToKeep));
        mBufferStart = mPosition;
        // There is no seek before this read: it relies on the source still standing at
        // mLastReadPos, so nothing else may move the source.
        const int got = mSource->read(mBuffer.data() + bytesToKeep, mBufferSize - bytesToKeep);
        if (got < 0) return false;
        mLastReadPos += got;
        bytesHeld = bytesToKeep + got;
    } else {
        mBufferStart = mPosition;
        if (!mSource->setPosition(mBufferStart)) return false;
        const int got = mSource->read(mBuffer.data(), mBufferSize);
        if (got < 0) return false;
        mLastReadPos = mBufferStart + got;
        bytesHeld = got;
    }
    // Clears what an earlier fill left behind the held bytes.
    std::fill(mBuffer.begin() + bytesHeld, mBuffer.end(), 0);
    return true;
}

int BufferedInputStream::read(void* destination, int numBytes) {
    if (numBytes <= 0) return 0;
    auto* to = static_cast<char*>(destination);
    if (mPosition >= mBufferStart && mPosition + numBytes <= mLastReadPos) {
        std::memcpy(to, mBuffer.data() + (mPosition - mBufferStart), static_cast<size_t>(numBytes));
        mPosition += numBytes;
        return numBytes;
    }
    if ((mPosition < mBufferStart || mPosition >= mLastReadPos) && !ensureBuffered()) return 0;

    int copied = 0;
    // With a 256-byte buffer, a read of 600 from the start of a long stream copies 256, 256 and
    // 88, refilling in between.
    while (numBytes > 0) {
        const int available = static_cast<int>(
            std::max<int64_t>(0, std::min<int64_t>(numBytes, mLastReadPos - mPosition)));
        if (available > 0) {
            std::memcpy(to, mBuffer.data() + (mPosition - mBufferStart),
                        static_cast<size_t>(available));
            to += available;
            numBytes -= available;
            copied += available;
            mPosition += available;
        }
        if (numBytes == 0) break;
        const int64_t oldLastReadPos = mLastReadPos;
        // An end that did not move means the source gave nothing more; stopping here returns a
        // short count instead of looping for ever.
        if (!ensureBuffered() || oldLastReadPos == mLastReadPos || isExhausted()) break;
    }
    return copied;
}

char BufferedInputStream::peekByte() {
    if (!ensureBuffered()) return 0;
    return mPosition < mLastReadPos ? mBuffer[static_cast<size_t>(mPosition - mBufferStart)] : 0;
}

}  // namespace Tolvane::Audio
