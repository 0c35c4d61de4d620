// Reads another stream through a buffer. Moving back within the last 128 buffered bytes keeps
// them, so small backward peeks and re-reads cost no source seek.
#pragma once

#include <vector>

#include "Audio/InputStream.h"
#include "Audio/OptionalScopedPointer.h"

namespace Tolvane::Audio {

class BufferedInputStream : public InputStream {
public:
    BufferedInputStream(InputStream* sourceStream, int bufferSize, bool deleteSourceWhenDestroyed);
    BufferedInputStream(InputStream& sourceStream, int bufferSize);

    using InputStream::read;
    int64_t getTotalLength() override { return mSource->getTotalLength(); }
    bool isExhausted() override;
    int read(void* destination, int numBytes) override;
    int64_t getPosition() override { return mPosition; }
    bool setPosition(int64_t newPosition) override;

    // The byte at the position without advancing; 0 at the end.
    char peekByte();

    int getBufferSize() const noexcept { return mBufferSize; }

private:
    static constexpr int kBufferOverlap = 128;

    void init(int requestedSize);
    bool ensureBuffered();

    OptionalScopedPointer<InputStream> mSource;
    int mBufferSize = 0;
    int64_t mPosition = 0;
    int64_t mLastReadPos = 0;
    int64_t mBufferStart = 0;
    std::vector<char> mBuffer;
};

}  // namespace Tolvane::Audio
