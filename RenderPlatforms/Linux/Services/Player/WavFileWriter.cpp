/*
 * Writes 16-bit PCM behind a 44-byte header, first with zero lengths and again with the real ones
 * in flush() and close(). Those lengths come from mFrames, which append() raises after each
 * complete write. A short write sets mFailed; from then on append() and flush() refuse, and
 * close() still closes the file but returns false.
 */
#include "RenderPlatforms/Linux/Services/Player/WavFileWriter.h"

#include <algorithm>
#include <cstring>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

// Stores the low byte first whatever the machine's own order: 22050 (0x5622) in two bytes becomes
// 0x22, 0x56.
void putLE(uint8_t* at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The largest data length a RIFF header can state.
constexpr int64_t kMaxDataBytes = 0xFFFFFFFFLL - 36;

}  // namespace

WavFileWriter::~WavFileWriter() { close(); }

bool WavFileWriter::open(const std::string& path, int sampleRate, int channels) {
    close();
    if (sampleRate <= 0 || channels < 1 || channels > 8) {
        ZELogError("WavFileWriter: unusable format (%d Hz, %d channels)", sampleRate, channels);
        return false;
    }
    mFile = std::fopen(path.c_str(), "wb");
    if (mFile == nullptr) {
        ZELogError("WavFileWriter: cannot write %s", path.c_str());
        return false;
    }
    mSampleRate = sampleRate;
    mChannels = channels;
    mFrames = 0;
    mFailed = false;
    if (!writeHeader()) {
        close();
        return false;
    }
    return true;
}

bool WavFileWriter::writeHeader() {
    const int64_t dataBytes = mFrames * mChannels * 2;
    // The cap keeps 36 + data within 32 bits. Samples beyond it are in the file but not counted by
    // the header.
    const auto data = static_cast<uint32_t>(std::min(dataBytes, kMaxDataBytes));
    uint8_t header[44];
    std::memcpy(header, "RIFF", 4);
    putLE(header + 4, 36 + data, 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    putLE(header + 16, 16, 4);
    putLE(header + 20, 1, 2);  // integer PCM
    putLE(header + 22, static_cast<uint32_t>(mChannels), 2);
    putLE(header + 24, static_cast<uint32_t>(mSampleRate), 4);
    // Bytes per second, then bytes per frame: stereo at 22050 Hz gives 22050 x 2 x 2 = 88200 and
    // 4.
    putLE(header + 28, static_cast<uint32_t>(mSampleRate * mChannels * 2), 4);
    putLE(header + 32, static_cast<uint32_t>(mChannels * 2), 2);
    putLE(header + 34, 16, 2);
    std::memcpy(header + 36, "data", 4);
    putLE(header + 40, data, 4);
    const long end = std::ftell(mFile);
    if (std::fseek(mFile, 0, SEEK_SET) != 0 || std::fwrite(header, 1, 44, mFile) != 44) {
        mFailed = true;
        return false;
    }
    // Goes back to the end of the samples, so that an append after flush() does not overwrite
    // them. For the first header the end was 0, and writing it has already left the position at
    // 44.
    if (end > 44) std::fseek(mFile, end, SEEK_SET);
    return std::fflush(mFile) == 0;
}

bool WavFileWriter::append(const int16_t* interleaved, int frames) {
    if (mFile == nullptr || mFailed) return false;
    if (frames <= 0) return true;
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(mChannels);
    // The samples are stored little-endian, the machine's own order here.
    if (std::fwrite(interleaved, sizeof(int16_t), count, mFile) != count) {
        ZELogError("WavFileWriter: write failed");
        mFailed = true;
        return false;
    }
    mFrames += frames;
    return true;
}

bool WavFileWriter::flush() {
    if (mFile == nullptr || mFailed) return false;
    return writeHeader();
}

bool WavFileWriter::close() {
    if (mFile == nullptr) return false;
    // The header is skipped after a failed write, but the file is closed in either case. Success
    // needs both results, because fclose can still report a late write error.
    const bool ok = !mFailed && writeHeader();
    const bool closed = std::fclose(mFile) == 0;
    mFile = nullptr;
    return ok && closed;
}

}  // namespace Tolvane::Core
