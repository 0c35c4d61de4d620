/*
 * Builds GIF files with giflib from plain frame descriptions, so that tests choose the offsets,
 * delays, disposal and transparency themselves. writeFrames does the encoding for both write and
 * prefixSize; the size prefixSize measures can be given to truncate to cut a file after a chosen
 * number of frames.
 */
#include "GifFixtures.h"

#include <gif_lib.h>
#include <unistd.h>

#include <sys/stat.h>

namespace GifFixture {

namespace {

// Colour values index this table both in the encoded pixels and in rgba(), so its order matters.
// giflib wants a power of two as the entry count.
const GifColorType kPalette[8] = {{0, 0, 0},       {255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                                  {255, 255, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};

bool writeFrame(GifFileType* gif, const Frame& f) {
    // The control block applies to the image that follows it, so it has to be written before the
    // image descriptor.
    if (f.hasControlBlock) {
        GraphicsControlBlock gcb;
        gcb.DisposalMode = f.disposal;
        gcb.UserInputFlag = false;
        gcb.DelayTime = f.delay;
        gcb.TransparentColor = f.transparent;
        GifByteType bytes[4];
        const size_t n = EGifGCBToExtension(&gcb, bytes);
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), bytes) == GIF_ERROR)
            return false;
    }
    if (EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, nullptr) == GIF_ERROR)
        return false;
    // EGifPutLine takes a writable buffer, so each row is copied out of the const frame first.
    std::vector<GifPixelType> row(static_cast<size_t>(f.width));
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) row[x] = f.pixels[static_cast<size_t>(y) * f.width + x];
        if (EGifPutLine(gif, row.data(), f.width) == GIF_ERROR) return false;
    }
    return true;
}

}  // namespace

std::vector<uint8_t> rgba(Colour c) {
    return {kPalette[c].Red, kPalette[c].Green, kPalette[c].Blue, 255};
}

Frame solid(int left, int top, int width, int height, Colour colour, int disposal, int delay) {
    Frame f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.pixels.assign(static_cast<size_t>(width) * height, colour);
    f.disposal = disposal;
    f.delay = delay;
    return f;
}

static bool writeFrames(const std::string& path, const Gif& g, size_t count) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) return false;
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = GifMakeMapObject(8, kPalette);
    bool ok = EGifPutScreenDesc(gif, g.width, g.height, 8, g.background, map) != GIF_ERROR;
    if (ok && g.loopCount >= 0) {
        // The loop count is stored low byte first after the sub-block id 1: 300 becomes 1, 44, 1.
        // A negative count leaves the extension out.
        const GifByteType loop[3] = {1, static_cast<GifByteType>(g.loopCount & 0xFF),
                                     static_cast<GifByteType>(g.loopCount >> 8)};
        ok = EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) != GIF_ERROR &&
             EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") != GIF_ERROR &&
             EGifPutExtensionBlock(gif, 3, loop) != GIF_ERROR &&
             EGifPutExtensionTrailer(gif) != GIF_ERROR;
    }
    for (size_t i = 0; ok && i < count && i < g.frames.size(); ++i)
        ok = writeFrame(gif, g.frames[i]);
    GifFreeMapObject(map);
    // The close comes first in the condition so that it also runs after an earlier failure.
    ok = EGifCloseFile(gif, &error) != GIF_ERROR && ok;
    return ok;
}

bool write(const std::string& path, const Gif& gif) {
    return writeFrames(path, gif, gif.frames.size());
}

long prefixSize(const std::string& scratchPath, const Gif& gif, size_t frames) {
    if (!writeFrames(scratchPath, gif, frames)) return -1;
    struct stat st {};
    if (stat(scratchPath.c_str(), &st) != 0) return -1;
    // The size includes the trailer byte that closing the file appends after the last frame.
    return static_cast<long>(st.st_size);
}

// The leading :: picks the POSIX function; without it the name would resolve to this one.
bool truncate(const std::string& path, long size) { return ::truncate(path.c_str(), size) == 0; }

}  // namespace GifFixture
