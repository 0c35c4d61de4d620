// The bytes a demuxer reads, through an FFmpeg I/O context of the engine's own: a regular file's
// descriptor, opened without blocking and checked before a byte is read (so a named pipe or a
// file swapped after a check is never read), or a block of memory (which lets a fuzzer or a
// caller holding the bytes skip the file system).
//
// Internal to the media layer; its header exposes FFmpeg types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" {
#include <libavformat/avio.h>
}

namespace Tolvane::Core {

class MediaByteSource {
public:
    MediaByteSource() = default;
    ~MediaByteSource();
    MediaByteSource(const MediaByteSource&) = delete;
    MediaByteSource& operator=(const MediaByteSource&) = delete;

    // Reads the regular file at path. False, with a log line, when it is missing, unreadable or
    // not a regular file.
    bool openFile(const std::string& path);
    // Reads size bytes at data, which must stay valid and unchanged until close.
    bool openMemory(const uint8_t* data, size_t size);
    void close();

    // The I/O context to give the demuxer (as its pb, with AVFMT_FLAG_CUSTOM_IO); null when
    // closed. It stays owned by this object.
    AVIOContext* context() const { return mIo; }

private:
    static int readPacket(void* opaque, uint8_t* buffer, int size);
    static int64_t seek(void* opaque, int64_t offset, int whence);
    bool makeContext();
    int64_t length() const;

    int mFd = -1;
    const uint8_t* mData = nullptr;
    size_t mSize = 0;
    int64_t mPosition = 0;  // of the memory block
    AVIOContext* mIo = nullptr;
};

}  // namespace Tolvane::Core
