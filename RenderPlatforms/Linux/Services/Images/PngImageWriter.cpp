#include "RenderPlatforms/Linux/Services/Images/PngImageWriter.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Images/ImageLimits.h"

namespace Tolvane::Core {

namespace {

// Mode of the finished file, as an ordinary data file.
constexpr mode_t kPngFileMode = 0644;

bool encodeTo(FILE* file, const uint8_t* rgba, int width, int height, size_t bytesPerRow) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(width);
    png.height = static_cast<png_uint_32>(height);
    png.format = PNG_FORMAT_RGBA;
    const bool ok = png_image_write_to_stdio(&png, file, 0, rgba,
                                             static_cast<png_int_32>(bytesPerRow), nullptr) != 0;
    if (!ok) ZELogWarn("PNG encoding failed: %s", png.message);
    png_image_free(&png);
    return ok;
}

}  // namespace

bool PngImageWriter::writeFile(const uint8_t* rgba, int width, int height, size_t bytesPerRow,
                               const std::string& path) {
    if (!rgba || path.empty()) {
        ZELogWarn("PNG '%s' not written: no pixels or no path", path.c_str());
        return false;
    }
    if (!ImageSizeAllowed(width, height, "PNG")) return false;
    if (bytesPerRow < static_cast<size_t>(width) * 4 ||
        bytesPerRow > static_cast<size_t>(std::numeric_limits<png_int_32>::max())) {
        ZELogWarn("PNG '%s' not written: rows of %zu bytes cannot hold %d RGBA pixels",
                  path.c_str(), bytesPerRow, width);
        return false;
    }
    std::string pattern = path + ".XXXXXX";
    std::vector<char> temporary(pattern.begin(), pattern.end());
    temporary.push_back('\0');
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        ZELogWarn("PNG '%s' not written: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    FILE* file = fdopen(fd, "wb");
    if (!file) {
        ::close(fd);
        ::unlink(temporary.data());
        return false;
    }
    bool ok = encodeTo(file, rgba, width, height, bytesPerRow);
    ok = std::fflush(file) == 0 && ok;
    ok = fchmod(fd, kPngFileMode) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok && std::rename(temporary.data(), path.c_str()) != 0) {
        ZELogWarn("PNG '%s' not written: %s", path.c_str(), std::strerror(errno));
        ok = false;
    }
    if (!ok) ::unlink(temporary.data());
    return ok;
}

}  // namespace Tolvane::Core
