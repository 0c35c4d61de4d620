// Writes a WAV file of signed 16-bit interleaved samples. The header is written with zero
// lengths when the file opens and patched with the real lengths by close() (and by flush()), so
// a closed recording is a valid file whatever its length.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace Tolvane::Core {

class WavFileWriter {
public:
    WavFileWriter() = default;
    ~WavFileWriter();  // closes
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    // Creates (or truncates) the file. False, with a log line, when it cannot be written or the
    // format is unusable.
    bool open(const std::string& path, int sampleRate, int channels);
    bool isOpen() const { return mFile != nullptr; }
    // Appends frames x channels samples; false once writing failed.
    bool append(const int16_t* interleaved, int frames);
    // Patches the lengths into the header and keeps writing.
    bool flush();
    // Patches the header and closes; true when the file is complete.
    bool close();
    int64_t framesWritten() const { return mFrames; }

private:
    bool writeHeader();

    std::FILE* mFile = nullptr;
    int mSampleRate = 0;
    int mChannels = 0;
    int64_t mFrames = 0;
    bool mFailed = false;
};

}  // namespace Tolvane::Core
