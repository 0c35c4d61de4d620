/*
 * Feeds FFmpeg's demuxer from a file descriptor or a memory block through one AVIOContext, whose
 * callbacks are readPacket and seek. Opening first closes the previous source, then records the
 * new one, and makeContext builds the context with this object as its opaque pointer. The
 * callbacks tell the sources apart by mFd: 0 or more means the file, whose position the kernel
 * holds; otherwise mPosition walks the memory block. A demuxer using the context must be closed
 * before close() runs, because that frees the context.
 */
#include "RenderPlatforms/Linux/Services/Media/MediaByteSource.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include "Render/Common/RegularFile.h"
#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Media/FFmpegLibrary.h"

namespace Tolvane::Core {

namespace {
// The size FFmpeg's own file protocol reads with.
constexpr int kBufferSize = 32768;
}  // namespace

MediaByteSource::~MediaByteSource() { close(); }

bool MediaByteSource::openFile(const std::string& path) {
    close();
    mFd = RegularFile::openForReading(path, "media file");
    if (mFd < 0) return false;
    return makeContext();
}

bool MediaByteSource::openMemory(const uint8_t* data, size_t size) {
    close();
    // A null pointer with size 0 passes as an empty input: reads report the end at once and never
    // touch mData.
    if (data == nullptr && size > 0) return false;
    mData = data;
    mSize = size;
    mPosition = 0;
    return makeContext();
}

bool MediaByteSource::makeContext() {
    if (!FFmpegLibrary::load()) {
        close();
        return false;
    }
    auto* buffer = static_cast<unsigned char*>(ffmpeg().av_malloc(kBufferSize));
    if (buffer != nullptr)
        mIo =
            ffmpeg().avio_alloc_context(buffer, kBufferSize, 0, this, &readPacket, nullptr, &seek);
    // This one test covers both failed allocations, since the callers closed first and left mIo
    // null. Until a context exists the buffer belongs to this function, so it is freed here.
    if (mIo == nullptr) {
        ffmpeg().av_free(buffer);
        ZELogError("Media: out of memory opening an input");
        close();
        return false;
    }
    return true;
}

void MediaByteSource::close() {
    if (mIo != nullptr) {
        // FFmpeg may have replaced the buffer since makeContext, so the context's current pointer
        // is freed. It goes first because avio_context_free does not release it.
        ffmpeg().av_freep(&mIo->buffer);
        ffmpeg().avio_context_free(&mIo);
    }
    if (mFd >= 0) ::close(mFd);
    mFd = -1;
    mData = nullptr;
    mSize = 0;
    mPosition = 0;
}

int64_t MediaByteSource::length() const {
    if (mFd < 0) return static_cast<int64_t>(mSize);
    struct stat status {};
    return ::fstat(mFd, &status) == 0 ? static_cast<int64_t>(status.st_size) : AVERROR(errno);
}

int MediaByteSource::readPacket(void* opaque, uint8_t* buffer, int size) {
    auto* self = static_cast<MediaByteSource*>(opaque);
    if (size <= 0) return 0;
    if (self->mFd >= 0) {
        // A read interrupted by a signal is repeated. The end must be reported as AVERROR_EOF,
        // because FFmpeg does not take 0 from this callback as the end.
        for (;;) {
            const ssize_t n = ::read(self->mFd, buffer, static_cast<size_t>(size));
            if (n > 0) return static_cast<int>(n);
            if (n == 0) return AVERROR_EOF;
            if (errno != EINTR) return AVERROR(errno);
        }
    }
    const int64_t left = static_cast<int64_t>(self->mSize) - self->mPosition;
    if (left <= 0) return AVERROR_EOF;
    const int n = static_cast<int>(std::min<int64_t>(left, size));
    std::memcpy(buffer, self->mData + self->mPosition, static_cast<size_t>(n));
    self->mPosition += n;
    return n;
}

int64_t MediaByteSource::seek(void* opaque, int64_t offset, int whence) {
    auto* self = static_cast<MediaByteSource*>(opaque);
    // AVSEEK_FORCE is a flag added to whence, and the comparisons and lseek below need the plain
    // value. AVSEEK_SIZE asks for the length and moves nothing.
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return self->length();
    if (self->mFd >= 0) {
        const off_t at = ::lseek(self->mFd, static_cast<off_t>(offset), whence);
        return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
    }
    int64_t base = 0;
    if (whence == SEEK_CUR) {
        base = self->mPosition;
    } else if (whence == SEEK_END) {
        base = static_cast<int64_t>(self->mSize);
    } else if (whence != SEEK_SET) {
        return AVERROR(EINVAL);
    }
    // Offsets from a damaged file can be anything: refuse what would overflow or go before 0.
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return AVERROR(EINVAL);
    // A position past the end is accepted, as lseek does for files; readPacket then finds nothing
    // left and reports the end.
    self->mPosition = base + offset;
    return self->mPosition;
}

}  // namespace Tolvane::Core
