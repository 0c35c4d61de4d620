#include "RenderPlatforms/Linux/Services/Images/GifByteReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

GifByteReader::~GifByteReader() { close(); }

bool GifByteReader::open(const std::string& path) {
    close();
    // Opened without blocking and checked to be a regular file before a byte is read, so a
    // named pipe in place of the GIF cannot hang the decoder.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return false;
    }
    mFile = fdopen(fd, "rb");
    if (mFile == nullptr) ::close(fd);
    return mFile != nullptr;
}

bool GifByteReader::close() {
    if (mFile == nullptr) return false;
    const bool ok = std::fclose(mFile) == 0;
    mFile = nullptr;
    return ok;
}

int GifByteReader::readByte() {
    if (mFile == nullptr) return -1;
    const int c = std::getc(mFile);
    return c == EOF ? -1 : c;
}

bool GifByteReader::readLE16(uint16_t& value) {
    uint8_t bytes[2];
    if (!readBlock(bytes, 2)) return false;
    value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    return true;
}

bool GifByteReader::readBlock(uint8_t* out, size_t count) {
    if (mFile == nullptr) return false;
    return std::fread(out, 1, count, mFile) == count;
}

bool GifByteReader::skip(size_t count) {
    // Reading keeps the end-of-file check exact (fseek past the end would succeed).
    uint8_t scratch[256];
    while (count > 0) {
        const size_t n = count < sizeof scratch ? count : sizeof scratch;
        if (!readBlock(scratch, n)) return false;
        count -= n;
    }
    return true;
}

bool GifByteReader::eof() {
    if (mFile == nullptr) return true;
    const int c = std::getc(mFile);
    if (c == EOF) return true;
    std::ungetc(c, mFile);
    return false;
}

bool GifByteReader::seek(long offset) {
    return mFile != nullptr && std::fseek(mFile, offset, SEEK_SET) == 0;
}
