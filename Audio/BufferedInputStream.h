// Reads another stream through a buffer. Moving back within the last 128 buffered bytes keeps
// them, so small backward peeks and re-reads cost no source seek.
#pragma once

#include <vector>

#include "Audio/InputStream.h"
#include "Audio/OptionalScopedPointer.h"

namespace Tolvane {
namespace Audio {

class BufferedInputStream : public InputStream {
public:
    BufferedInputStream(InputStream* sourceStream, int bufferSize, bool deleteSourceWhenDestroyed);
    BufferedInputStream(InputStream& sourceStream, int bufferSize);

    using InputStream::read;
    int64_t getTotalLength() override { return source_->getTotalLength(); }
    bool isExhausted() override;
    int read(void* destination, int numBytes) override;
    int64_t getPosition() override { return position_; }
    bool setPosition(int64_t newPosition) override;

    // The byte at the position without advancing; 0 at the end.
    char peekByte();

    int getBufferSize() const noexcept { return bufferSize_; }

private:
    static constexpr int kBufferOverlap = 128;

    void init(int requestedSize);
    bool ensureBuffered();

    OptionalScopedPointer<InputStream> source_;
    int bufferSize_ = 0;
    int64_t position_ = 0;
    int64_t lastReadPos_ = 0;
    int64_t bufferStart_ = 0;
    std::vector<char> buffer_;
};

}  // namespace Audio
}  // namespace Tolvane
