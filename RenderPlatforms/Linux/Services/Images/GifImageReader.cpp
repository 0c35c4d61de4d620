/*
 * Decodes the first frame of a GIF held in memory into a picture, feeding the bytes to giflib
 * through a read callback. A session object owns the giflib handle and closes it on every way out.
 * giflib reads forward only, so the calls must follow the file: open, extensions up to the first
 * image descriptor, the descriptor, then its lines one by one. Reading just the size stops after
 * opening.
 */
#include "RenderPlatforms/Linux/Services/Images/GifImageReader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Images/ImageLimits.h"

namespace Tolvane::Core {

namespace {

// Read position over the caller's bytes, which are not copied and so must outlive the session.
struct MemoryInput {
    const uint8_t* data;
    size_t length;
    size_t offset;
};

int readFromMemory(GifFileType* gif, GifByteType* into, int count) {
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    const size_t wanted = count > 0 ? static_cast<size_t>(count) : 0;
    // offset never passes length, so the subtraction cannot wrap. With length 13 and offset 10, a
    // request for 8 copies 3 bytes and returns 3, and giflib treats the short count as a read
    // error; a negative count copies nothing.
    const size_t available = std::min(wanted, input->length - input->offset);
    std::memcpy(into, input->data + input->offset, available);
    input->offset += available;
    return static_cast<int>(available);
}

// giflib keeps the address of mInput as its UserData, so a session must not be copied. get() is
// null when opening failed.
class GifSession {
public:
    GifSession(const uint8_t* data, size_t length) : mInput{data, length, 0} {
        int error = 0;
        if (data && length > 0) mGif = DGifOpen(&mInput, readFromMemory, &error);
        if (!mGif) ZELogWarn("GIF cannot be opened: %s", GifErrorString(error));
    }
    ~GifSession() {
        int error = 0;
        if (mGif) DGifCloseFile(mGif, &error);
    }
    GifSession(const GifSession&) = delete;
    GifSession& operator=(const GifSession&) = delete;
    GifFileType* get() const { return mGif; }

private:
    MemoryInput mInput;
    GifFileType* mGif = nullptr;
};

bool failed(GifFileType* gif) {
    ZELogWarn("GIF data cannot be decoded: %s", GifErrorString(gif->Error));
    return false;
}

// Reads extensions up to the first image descriptor, keeping the transparent colour index of
// the graphic control extension (-1 for none).
bool skipToFirstImage(GifFileType* gif, int& transparentIndex) {
    transparentIndex = -1;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR) return failed(gif);
        if (type == IMAGE_DESC_RECORD_TYPE) return true;
        if (type == TERMINATE_RECORD_TYPE) {
            ZELogWarn("GIF holds no frame");
            return false;
        }
        if (type != EXTENSION_RECORD_TYPE) continue;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return failed(gif);
        // block[0] is the byte count of the sub-block, so it must be at least 4 before block[4] is
        // read. A later control extension replaces the index of an earlier one, and one with the
        // flag bit clear sets it back to -1.
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
            transparentIndex = (block[1] & 0x01) ? block[4] : -1;
        }
        // Reads on until giflib returns null for the terminator; otherwise the next record type
        // would be taken from the middle of the extension.
        while (block) {
            if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return failed(gif);
        }
    }
}

// Row order of an interlaced frame: every 8th row from 0, every 8th from 4, every 4th from 2,
// every 2nd from 1.
std::vector<int> frameRowOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(static_cast<size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) order.push_back(y);
        return order;
    }
    // With a height of 10 the passes give 0 8, then 4, then 2 6, then 1 3 5 7 9, so each row
    // appears once.
    static const int kStart[] = {0, 4, 2, 1};
    static const int kStep[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
    }
    return order;
}

}  // namespace

bool GifImageReader::readHeader(const uint8_t* data, size_t length, ImageHeader& header) {
    GifSession session(data, length);
    if (!session.get()) return false;
    header.width = session.get()->SWidth;
    header.height = session.get()->SHeight;
    header.orientation = kOrientationUp;
    return true;
}

std::unique_ptr<PlatformImage> GifImageReader::decode(const uint8_t* data, size_t length) {
    GifSession session(data, length);
    GifFileType* gif = session.get();
    if (!gif || !ImageSizeAllowed(gif->SWidth, gif->SHeight, "GIF")) return nullptr;
    int transparentIndex = -1;
    if (!skipToFirstImage(gif, transparentIndex)) return nullptr;
    if (DGifGetImageDesc(gif) == GIF_ERROR) {
        failed(gif);
        return nullptr;
    }
    const GifImageDesc& frame = gif->Image;
    // A frame's own colour table wins over the global one. The frame size is checked apart from
    // the screen size because it sizes the line buffer.
    const ColorMapObject* colors = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
    if (!colors || !colors->Colors || !ImageSizeAllowed(frame.Width, frame.Height, "GIF frame")) {
        ZELogWarn("GIF frame has no colour table or a bad size");
        return nullptr;
    }
    auto image = std::make_unique<PlatformImage>();
    image->width = gif->SWidth;
    image->height = gif->SHeight;
    image->alphaInfo = ImageAlphaInfo::First;
    image->pixels = AllocatePixels(image->width, image->height, true);  // transparent canvas
    if (!image->pixels) return nullptr;

    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    for (int row : frameRowOrder(frame.Height, frame.Interlace)) {
        // Lines arrive in file order, so each one must be read even when its row falls outside the
        // canvas.
        if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) {
            failed(gif);
            return nullptr;
        }
        const int y = frame.Top + row;
        if (y < 0 || y >= image->height) continue;  // frames may reach past the screen
        uint8_t* out = image->pixels.get() + static_cast<size_t>(y) * image->bytesPerRow();
        for (int x = 0; x < frame.Width; ++x) {
            const int column = frame.Left + x;
            const int index = line[static_cast<size_t>(x)];
            // Skipped pixels keep the transparent value of the canvas; the ColorCount test stops
            // an index beyond a short table from reading past its end.
            if (column < 0 || column >= image->width || index == transparentIndex ||
                index >= colors->ColorCount) {
                continue;
            }
            const GifColorType& color = colors->Colors[index];
            uint8_t* pixel = out + static_cast<size_t>(column) * 4;
            pixel[0] = color.Blue;
            pixel[1] = color.Green;
            pixel[2] = color.Red;
            pixel[3] = 255;
        }
    }
    return image;
}

}  // namespace Tolvane::Core
