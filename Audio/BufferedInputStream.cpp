#include "Audio/BufferedInputStream.h"

#include <algorithm>
#include <cstring>

namespace Tolvane {
namespace Audio {

namespace {
constexpr int kMinimumBufferSize = 256;
constexpr int kMinimumShortStreamBufferSize = 32;
}  // namespace

BufferedInputStream::BufferedInputStream(InputStream* sourceStream, int bufferSize, bool deleteSourceWhenDestroyed)
    : source_(sourceStream, deleteSourceWhenDestroyed) {
    init(bufferSize);
}

BufferedInputStream::BufferedInputStream(InputStream& sourceStream, int bufferSize)
    : source_(&sourceStream, false) {
    init(bufferSize);
}

void BufferedInputStream::init(int requestedSize) {
    bufferSize_ = std::max(kMinimumBufferSize, requestedSize);
    const int64_t sourceLength = source_->getTotalLength();
    if (sourceLength >= 0 && sourceLength < bufferSize_)
        bufferSize_ = std::max(kMinimumShortStreamBufferSize, static_cast<int>(sourceLength));
    position_ = bufferStart_ = source_->getPosition();
    lastReadPos_ = 0;
    buffer_.assign(static_cast<size_t>(bufferSize_), 0);
}

bool BufferedInputStream::isExhausted() {
    return position_ >= lastReadPos_ && source_->isExhausted();
}

bool BufferedInputStream::setPosition(int64_t newPosition) {
    position_ = std::max<int64_t>(0, newPosition);
    return true;
}

bool BufferedInputStream::ensureBuffered() {
    const int64_t keepFrom = lastReadPos_ - kBufferOverlap;
    if (position_ >= bufferStart_ && position_ < keepFrom) return true;

    int64_t bytesHeld;
    if (position_ >= bufferStart_ && position_ < lastReadPos_) {
        // The position is in the last bytes of the buffer: keep them and read on after them.
        const auto bytesToKeep = static_cast<int>(lastReadPos_ - position_);
        std::memmove(buffer_.data(), buffer_.data() + (position_ - bufferStart_), static_cast<size_t>(bytesToKeep));
        bufferStart_ = position_;
        const int got = source_->read(buffer_.data() + bytesToKeep, bufferSize_ - bytesToKeep);
        if (got < 0) return false;
        lastReadPos_ += got;
        bytesHeld = bytesToKeep + got;
    } else {
        bufferStart_ = position_;
        if (!source_->setPosition(bufferStart_)) return false;
        const int got = source_->read(buffer_.data(), bufferSize_);
        if (got < 0) return false;
        lastReadPos_ = bufferStart_ + got;
        bytesHeld = got;
    }
    std::fill(buffer_.begin() + bytesHeld, buffer_.end(), 0);
    return true;
}

int BufferedInputStream::read(void* destination, int numBytes) {
    if (numBytes <= 0) return 0;
    auto* to = static_cast<char*>(destination);
    if (position_ >= bufferStart_ && position_ + numBytes <= lastReadPos_) {
        std::memcpy(to, buffer_.data() + (position_ - bufferStart_), static_cast<size_t>(numBytes));
        position_ += numBytes;
        return numBytes;
    }
    if ((position_ < bufferStart_ || position_ >= lastReadPos_) && !ensureBuffered()) return 0;

    int copied = 0;
    while (numBytes > 0) {
        const int available = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(numBytes, lastReadPos_ - position_)));
        if (available > 0) {
            std::memcpy(to, buffer_.data() + (position_ - bufferStart_), static_cast<size_t>(available));
            to += available;
            numBytes -= available;
            copied += available;
            position_ += available;
        }
        if (numBytes == 0) break;
        const int64_t oldLastReadPos = lastReadPos_;
        if (!ensureBuffered() || oldLastReadPos == lastReadPos_ || isExhausted()) break;
    }
    return copied;
}

char BufferedInputStream::peekByte() {
    if (!ensureBuffered()) return 0;
    return position_ < lastReadPos_ ? buffer_[static_cast<size_t>(position_ - bufferStart_)] : 0;
}

}  // namespace Audio
}  // namespace Tolvane
