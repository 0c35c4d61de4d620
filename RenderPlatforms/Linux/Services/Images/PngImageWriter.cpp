/*
 * Writes RGBA pixels to disk as a PNG. writeFile checks the arguments, opens either a staging file
 * or the caller's own staging file, and hands the stream to encodeTo. The staged file is committed
 * only after encoding, flushing and closing have all succeeded.
 */
#include "RenderPlatforms/Linux/Services/Images/PngImageWriter.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Images/ImageLimits.h"
#include "RenderPlatforms/Linux/Services/Media/StagedFile.h"

namespace Tolvane::Core {

namespace {

// Leaves the stream open on success and failure alike; writeFile flushes and closes it.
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
    // A width of 100 needs rows of at least 400 bytes. The upper bound keeps the cast to
    // png_int_32 in encodeTo from overflowing.
    if (bytesPerRow < static_cast<size_t>(width) * 4 ||
        bytesPerRow > static_cast<size_t>(std::numeric_limits<png_int_32>::max())) {
        ZELogWarn("PNG '%s' not written: rows of %zu bytes cannot hold %d RGBA pixels",
                  path.c_str(), bytesPerRow, width);
        return false;
    }
    // Staged like every output: a name of bounded length that the leftover sweep knows, a
    // device or pipe at the path refused, the file moved into place only when complete. A file
    // this process staged already is written in place.
    StagedFile staged;
    const bool inPlace = StagedFile::isOwnStagingFile(path);
    if (!inPlace && !staged.begin(path)) {
        ZELogWarn("PNG '%s' not written", path.c_str());
        return false;
    }
    FILE* file = std::fopen(inPlace ? path.c_str() : staged.stagingPath().c_str(), "wb");
    if (!file) {
        ZELogWarn("PNG '%s' not written: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    bool ok = encodeTo(file, rgba, width, height, bytesPerRow);
    // The call stands left of && so that flush and close run even after a failed encode. Buffered
    // bytes may reach the disk only here, so a full disk can first show up in these results.
    ok = std::fflush(file) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    // Comes after fclose, so the file is complete before it takes the target's name.
    if (ok && !inPlace && !staged.commit()) {
        ZELogWarn("PNG '%s' not written", path.c_str());
        ok = false;
    }
    return ok;
}

}  // namespace Tolvane::Core
