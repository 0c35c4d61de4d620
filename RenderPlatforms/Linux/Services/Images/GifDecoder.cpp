/*
 * Composes the frames of an animated GIF onto a canvas of 32-bit words that the caller keeps
 * between calls. The constructor opens the file with giflib and separately scans its blocks for
 * delays and disposals, from which setUpFrames works out which canvases must be saved. Slurp
 * decodes images in file order and only as far as needed. drawFrame brings the canvas from the
 * frame it holds to the wanted one, using a preserve buffer for frames that restore an earlier
 * canvas and snapshots for long jumps.
 */
#include "RenderPlatforms/Linux/Services/Images/GifDecoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

#include "Render/Common/RegularFile.h"
#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Images/GifByteReader.h"
#include "RenderPlatforms/Linux/Services/Images/ImageLimits.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "canvas words are built so that their bytes are R, G, B, A in memory");

namespace {

using Tolvane::Core::ImageSizeAllowed;
using Tolvane::Core::RegularFile;

std::unique_ptr<Tolvane::Core::GifFrameDecoder> makeDecoder(const std::string& path, bool decode) {
    return std::make_unique<GifDecoder>(path.c_str(), decode);
}

// Installs the decoder for the engine's GIF frame source when the library loads.
const bool kRegistered = (Tolvane::Core::setGifFrameDecoderFactory(&makeDecoder), true);

// Codes that start a block, followed by the labels that tell extensions apart.
constexpr int kTrailer = 0x3B;
constexpr int kImageSeparator = 0x2C;
constexpr int kExtensionIntroducer = 0x21;
constexpr int kApplicationLabel = 0xFF;
constexpr int kGraphicControlLabel = 0xF9;
// Delays below this many hundredths of a second play as 10 (browsers do the same).
constexpr int kMinimumDelay = 2;
constexpr int kDefaultDelay = 10;

// Red goes into the lowest byte: R 0x12, G 0x34, B 0x56 give 0xFF563412.
uint32_t opaque(const GifColorType& c) {
    return 0xFF000000u | (uint32_t(c.Blue) << 16) | (uint32_t(c.Green) << 8) | uint32_t(c.Red);
}

// True when a frame's picture is taken off the canvas before the next is drawn. The other disposal
// codes leave it in place.
bool isDisposed(int disposal) {
    return disposal == DISPOSE_BACKGROUND || disposal == DISPOSE_PREVIOUS;
}

// Finds "GIF87a" or "GIF89a", byte by byte from the current position.
bool findSignature(GifByteReader& reader) {
    static const char kHead[] = "GIF8";
    // The number of signature bytes matched so far. A mismatching 'G' counts as a new first byte,
    // so "GGIF89a" is still found; any other mismatch starts again at 0.
    int matched = 0;
    for (;;) {
        const int c = reader.readByte();
        if (c < 0) return false;
        if (matched < 4) {
            matched = c == kHead[matched] ? matched + 1 : (c == 'G' ? 1 : 0);
        } else if (matched == 4) {
            matched = (c == '7' || c == '9') ? 5 : (c == 'G' ? 1 : 0);
        } else {
            if (c == 'a') return true;
            matched = c == 'G' ? 1 : 0;
        }
    }
}

bool skipColourTable(GifByteReader& reader, int flags) {
    if ((flags & 0x80) == 0) return true;
    // The low three bits give the table size: flags 0x81 mean 2 << 1 = 4 colours of 3 bytes, so 12
    // bytes are skipped.
    return reader.skip(static_cast<size_t>(2 << (flags & 7)) * 3);
}

}  // namespace

// A null mGif is the failed state: the size is then 0 by 0 and drawFrame leaves the canvas alone.
// Each failure after opening closes the file and clears the pointer, so the destructor does not
// close it again. Without decode, images are first read when drawFrame asks for them.
GifDecoder::GifDecoder(const char* path, bool decode, bool framePerImage)
    : mFramePerImage(framePerImage) {
    int error = 0;
    // The file is opened without blocking and must be a regular file: a named pipe in its place
    // would hang giflib's own open. giflib owns the descriptor from here, closing it on failure.
    const int fd = path != nullptr ? RegularFile::openForReading(path, "GIF") : -1;
    mGif = fd >= 0 ? DGifOpenFileHandle(fd, &error) : nullptr;
    if (mGif == nullptr) {
        ZELogError("Gif load failed");
        return;
    }
    std::vector<ScannedFrame> frames;
    // The scan opens the path a second time with its own reader, so giflib's read position stays
    // where Slurp needs it.
    const bool scanned = scan(path, frames);
    if (!scanned || frames.empty() || !ImageSizeAllowed(mGif->SWidth, mGif->SHeight, "GIF")) {
        DGifCloseFile(mGif, &error);
        mGif = nullptr;
        ZELogError("Gif info read failed");
        return;
    }
    setUpFrames(frames);
    if (decode) {
        if (!Slurp(mGif, 0)) {
            // Not even the first picture decodes: nothing could ever be shown.
            DGifCloseFile(mGif, &error);
            mGif = nullptr;
            ZELogError("Gif load failed: no decodable image");
            return;
        }
        takeBackgroundColor();
    }
}

GifDecoder::~GifDecoder() {
    if (mGif != nullptr) {
        int error = 0;
        DGifCloseFile(mGif, &error);
    }
}

int GifDecoder::width() const { return mGif != nullptr ? mGif->SWidth : 0; }

int GifDecoder::height() const { return mGif != nullptr ? mGif->SHeight : 0; }

// In milliseconds; 0 for a frame out of range.
int GifDecoder::delay(int frame) const {
    return frame >= 0 && frame < mFrameCount ? mDelays[frame] : 0;
}

int GifDecoder::disposal(int frame) const {
    return frame >= 0 && frame < mFrameCount ? mDisposals[frame] : 0;
}

size_t GifDecoder::canvasWords() const {
    return static_cast<size_t>(width()) * static_cast<size_t>(height());
}

// Sub-blocks are a length byte followed by that many bytes, and a length of 0 ends the chain.
bool GifDecoder::gif_skip_subblocks(GifByteReader& reader) {
    for (;;) {
        const int size = reader.readByte();
        if (size < 0) return false;
        if (size == 0) return true;
        if (!reader.skip(static_cast<size_t>(size))) return false;
    }
}

// Collects the delay and disposal of each frame without decompressing pixels. With mFramePerImage
// a frame is an image; otherwise it is a graphic control extension, so three images of which two
// have a control give 3 frames or 2. Where the loop breaks, the frames found so far are kept,
// while a false return makes the constructor give up the file.
bool GifDecoder::scan(const char* path, std::vector<ScannedFrame>& frames) {
    GifByteReader reader;
    if (!reader.open(path) || !findSignature(reader)) return false;
    uint16_t screenWidth = 0, screenHeight = 0;
    if (!reader.readLE16(screenWidth) || !reader.readLE16(screenHeight)) return false;
    const int flags = reader.readByte();
    if (flags < 0 || !reader.skip(1) || reader.readByte() < 0) return false;
    if (screenWidth == 0 || screenHeight == 0) return false;
    if (!skipColourTable(reader, flags)) return false;

    // Large enough for any sub-block, whose one-byte length is at most 255.
    uint8_t scratch[256];
    // Counting by image: the control extension read since the previous image, if any.
    ScannedFrame control{0, kDefaultDelay};
    bool haveControl = false;
    bool reading = true;
    while (reading) {
        const int block = reader.readByte();
        if (block < 0 || block == kTrailer) break;
        if (block == kImageSeparator) {
            int imageFlags = -1;
            // Skips position and size (four 16-bit words), then the local colour table, the byte
            // with the LZW code size and the compressed data.
            if (!reader.skip(8) || (imageFlags = reader.readByte()) < 0 ||
                !skipColourTable(reader, imageFlags) || !reader.skip(1) ||
                !gif_skip_subblocks(reader)) {
                break;  // a file cut inside an image keeps the frames found so far
            }
            if (mFramePerImage) {
                // An image without a control of its own has disposal 0 and the delay of the last
                // control read, or the default delay when there was none.
                frames.push_back(haveControl ? control : ScannedFrame{0, control.delay});
                haveControl = false;
            }
            continue;
        }
        if (block != kExtensionIntroducer) break;
        const int label = reader.readByte();
        if (label < 0) break;
        if (label == kApplicationLabel) {
            const int m = reader.readByte();
            if (m < 0 || !reader.readBlock(scratch, static_cast<size_t>(m))) return false;
            if (m == 0) break;
            if (m == 11) {
                const int s = reader.readByte();
                if (s < 0 || !reader.readBlock(scratch, static_cast<size_t>(s))) return false;
                if (s == 0) break;
                // The count is little-endian after the leading 1: the bytes 01 05 00 set it to 5.
                if (s == 3 && scratch[0] == 1) mLoopCount = scratch[1] | (scratch[2] << 8);
            }
            if (!gif_skip_subblocks(reader)) break;
        } else if (label == kGraphicControlLabel) {
            const int size = reader.readByte();
            if (size < 0) break;
            if (size == 4) {
                const int packed = reader.readByte();
                uint16_t d = 0;
                if (packed < 0 || !reader.readLE16(d)) break;
                // The disposal is in bits 2 to 4 of the packed byte: 0x09 gives 2,
                // DISPOSE_BACKGROUND. A delay of 0 or 1 becomes 10, and 2 stays 2.
                const ScannedFrame frame{(packed >> 2) & 7, d < kMinimumDelay ? kDefaultDelay : d};
                if (mFramePerImage) {
                    control = frame;
                    haveControl = true;
                } else {
                    frames.push_back(frame);
                }
                // The transparent index is passed over here; readImage gets it from giflib's copy
                // of the extension.
                if (!reader.skip(1)) break;
            } else if (!reader.skip(static_cast<size_t>(size))) {
                break;
            }
            if (!gif_skip_subblocks(reader)) break;
        } else if (!gif_skip_subblocks(reader)) {
            break;
        }
    }
    return reader.seek(0) && reader.close();
}

// Works out ahead of drawing which canvases must be saved. With disposals 1, 3, 3, 1, frame 0 is
// flagged for saving and frames 1 and 2 both restore from 0. An entry of -1 in mRestoreFrom means
// that the frame restores no saved frame.
void GifDecoder::setUpFrames(const std::vector<ScannedFrame>& frames) {
    mFrameCount = static_cast<int>(frames.size());
    mDelays.resize(frames.size());
    mDisposals.resize(frames.size());
    mPreserveFlags.assign(frames.size(), 0);
    mRestoreFrom.assign(frames.size(), -1);
    int lastKept = -1;  // the last frame that is left in place
    for (int j = 0; j < mFrameCount; ++j) {
        // From hundredths of a second to milliseconds.
        mDelays[j] = frames[j].delay * 10;
        mDisposals[j] = frames[j].disposal;
        if (frames[j].disposal == DISPOSE_PREVIOUS && lastKept >= 0) {
            mPreserveFlags[lastKept] = 1;
            mRestoreFrom[j] = lastKept;
        }
        if (!isDisposed(frames[j].disposal)) lastKept = j;
    }
}

// Takes the file's background colour only when the first image is decoded and has no transparent
// index; otherwise mBackgroundColor keeps its value.
void GifDecoder::takeBackgroundColor() {
    const ColorMapObject* map = mGif->SColorMap;
    if (map == nullptr || mTransparent.empty() || mTransparent[0] >= 0) return;
    if (mGif->SBackGroundColor >= 0 && mGif->SBackGroundColor < map->ColorCount) {
        mBackgroundColor = opaque(map->Colors[mGif->SBackGroundColor]);
    }
}

bool GifDecoder::readImage(GifFileType* file) {
    if (DGifGetImageDesc(file) == GIF_ERROR) return false;
    // DGifGetImageDesc has already added this entry to SavedImages. If a later step fails, the
    // entry stays but is not counted in mDecodedImages, which is why drawing goes by that count
    // and not by ImageCount.
    SavedImage& image = file->SavedImages[file->ImageCount - 1];
    const GifImageDesc& desc = image.ImageDesc;
    // The area has to fit an int, since DGifGetLine takes its length as one. Testing by division
    // avoids the overflow itself: for 65535 by 65535, INT_MAX / 65535 is 32768, so the image is
    // refused.
    if (desc.Width <= 0 || desc.Height <= 0 || desc.Width > INT_MAX / desc.Height ||
        !ImageSizeAllowed(desc.Width, desc.Height, "GIF frame")) {
        return false;
    }
    const size_t size = static_cast<size_t>(desc.Width) * static_cast<size_t>(desc.Height);
    // Allocated with malloc because giflib releases the raster with free when the file is closed.
    image.RasterBits = static_cast<GifByteType*>(std::malloc(size));
    if (image.RasterBits == nullptr) return false;
    if (desc.Interlace) {
        static const int kOffsets[] = {0, 4, 2, 1};
        static const int kSteps[] = {8, 8, 4, 2};
        // Interlaced rows arrive in four passes. For 10 rows these are 0 and 8, then 4, then 2 and
        // 6, then the odd rows.
        for (int pass = 0; pass < 4; ++pass) {
            for (int row = kOffsets[pass]; row < desc.Height; row += kSteps[pass]) {
                GifByteType* line = image.RasterBits + static_cast<size_t>(row) * desc.Width;
                if (DGifGetLine(file, line, desc.Width) == GIF_ERROR) return false;
            }
        }
    } else if (DGifGetLine(file, image.RasterBits, static_cast<int>(size)) == GIF_ERROR) {
        return false;
    }
    // The extensions read since the previous image belong to this one.
    image.ExtensionBlocks = file->ExtensionBlocks;
    image.ExtensionBlockCount = file->ExtensionBlockCount;
    // The image owns the blocks now. Leaving them on the file as well would free them twice and
    // add the next image's extensions to the same list.
    file->ExtensionBlocks = nullptr;
    file->ExtensionBlockCount = 0;

    GraphicsControlBlock gcb;
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    // The lookup fails for an image without a graphic control extension, which then counts as
    // having no transparent colour.
    if (DGifSavedExtensionToGCB(file, file->ImageCount - 1, &gcb) == GIF_ERROR) {
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    }
    // Added together with the count, and only once the image is complete, so that mTransparent has
    // an entry for each decoded image.
    mTransparent.push_back(gcb.TransparentColor);
    ++mDecodedImages;
    return true;
}

bool GifDecoder::readExtension(GifFileType* file) {
    int function = 0;
    GifByteType* data = nullptr;
    if (DGifGetExtension(file, &function, &data) == GIF_ERROR) return false;
    // The first byte of data is the length of the sub-block and its content follows. Later
    // sub-blocks are stored as continuations of the first, and a null data marks the end.
    if (data != nullptr && GifAddExtensionBlock(&file->ExtensionBlockCount, &file->ExtensionBlocks,
                                                function, data[0], &data[1]) == GIF_ERROR) {
        return false;
    }
    while (data != nullptr) {
        if (DGifGetExtensionNext(file, &data) == GIF_ERROR) return false;
        if (data != nullptr &&
            GifAddExtensionBlock(&file->ExtensionBlockCount, &file->ExtensionBlocks,
                                 CONTINUE_EXT_FUNC_CODE, data[0], &data[1]) == GIF_ERROR) {
            return false;
        }
    }
    return true;
}

// Decodes until the image at index is available and returns whether it is. Extensions read on the
// way do not count as images. Once the file has ended or failed, mDecodingEnded makes further
// requests return false without touching giflib.
bool GifDecoder::Slurp(GifFileType* file, int index) {
    if (file == nullptr) return false;
    if (mDecodedImages > index) return true;
    if (mDecodingEnded) return false;
    while (mDecodedImages <= index) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        bool ok = DGifGetRecordType(file, &type) != GIF_ERROR;
        if (ok && type == IMAGE_DESC_RECORD_TYPE) {
            ok = readImage(file);
        } else if (ok && type == EXTENSION_RECORD_TYPE) {
            ok = readExtension(file);
        } else if (ok && type == TERMINATE_RECORD_TYPE) {
            mDecodingEnded = true;
            if (mDecodedImages == 0) file->Error = D_GIF_ERR_NO_IMAG_DSCR;
            return false;
        }
        if (!ok) {
            // giflib cannot resume after an error: what was decoded stays, nothing more is read.
            mDecodingEnded = true;
            ZELogWarn("Gif decoding stopped after %d images: %s", mDecodedImages,
                      GifErrorString(file->Error));
            return false;
        }
    }
    return true;
}

void GifDecoder::fill(uint32_t* canvas, int stride, uint32_t colour) const {
    for (int y = 0; y < height(); ++y) {
        std::fill_n(canvas + static_cast<size_t>(y) * stride, width(), colour);
    }
}

// Keeps a copy of the canvas as it stands after the given frame, with rows packed to the canvas
// width. There is one buffer, so a new frame replaces the one before; mPreservedIndex tells which
// it holds, and stays unchanged when the allocation fails.
void GifDecoder::savePreserveBuffer(const uint32_t* canvas, int stride, int frame) {
    if (mPreserveBuffer && mPreservedIndex == frame) return;
    if (!mPreserveBuffer) mPreserveBuffer.reset(new (std::nothrow) uint32_t[canvasWords()]);
    if (!mPreserveBuffer) return;
    for (int y = 0; y < height(); ++y) {
        std::memcpy(mPreserveBuffer.get() + static_cast<size_t>(y) * width(),
                    canvas + static_cast<size_t>(y) * stride, sizeof(uint32_t) * width());
    }
    mPreservedIndex = frame;
}

void GifDecoder::restorePreserveBuffer(uint32_t* canvas, int stride) {
    // Nothing may have been saved yet, for instance when the very first frame is disposed to the
    // previous canvas; the background then takes its place.
    if (!mPreserveBuffer) {
        fill(canvas, stride, mBackgroundColor);
        return;
    }
    for (int y = 0; y < height(); ++y) {
        std::memcpy(canvas + static_cast<size_t>(y) * stride,
                    mPreserveBuffer.get() + static_cast<size_t>(y) * width(),
                    sizeof(uint32_t) * width());
    }
}

void GifDecoder::saveCacheBuffer(const uint32_t* canvas, int stride, int frame) {
    if (mCacheBuffers.count(frame) != 0) return;
    const size_t snapshotBytes = sizeof(uint32_t) * canvasWords();
    // The zero test must come before the division. Once the budget is used up no more snapshots
    // are added, and the older ones stay.
    if (snapshotBytes == 0 || (mCacheBuffers.size() + 1) > kMaxSnapshotBytes / snapshotBytes)
        return;
    std::unique_ptr<uint32_t[]> snapshot(new (std::nothrow) uint32_t[canvasWords()]);
    if (!snapshot) return;
    for (int y = 0; y < height(); ++y) {
        std::memcpy(snapshot.get() + static_cast<size_t>(y) * width(),
                    canvas + static_cast<size_t>(y) * stride, sizeof(uint32_t) * width());
    }
    mCacheBuffers.emplace(frame, std::move(snapshot));
}

bool GifDecoder::restoreCacheBuffer(uint32_t* canvas, int stride, int frame) {
    const auto found = mCacheBuffers.find(frame);
    if (found == mCacheBuffers.end()) {
        ZELogError("Cache buffer not allocated!");
        return false;
    }
    for (int y = 0; y < height(); ++y) {
        std::memcpy(canvas + static_cast<size_t>(y) * stride,
                    found->second.get() + static_cast<size_t>(y) * width(),
                    sizeof(uint32_t) * width());
    }
    return true;
}

// True when the image has no transparent index and its rectangle contains that of the previous
// one. It then overwrites every pixel the previous image could have left, so removing that image
// first is unnecessary.
bool GifDecoder::covers(int image, int previous) const {
    if (mTransparent[image] >= 0) return false;
    const GifImageDesc& a = mGif->SavedImages[image].ImageDesc;
    const GifImageDesc& b = mGif->SavedImages[previous].ImageDesc;
    return a.Left <= b.Left && a.Top <= b.Top && a.Left + a.Width >= b.Left + b.Width &&
           a.Top + a.Height >= b.Top + b.Height;
}

void GifDecoder::clearRect(int image, uint32_t* canvas) const {
    const GifImageDesc& d = mGif->SavedImages[image].ImageDesc;
    // Clipped to the canvas, as an image may reach beyond it: at Left 90 and Width 20 on a canvas
    // 100 wide, columns 90 to 99 are cleared.
    const int x0 = std::max(d.Left, 0), x1 = std::min(d.Left + d.Width, width());
    const int y0 = std::max(d.Top, 0), y1 = std::min(d.Top + d.Height, height());
    for (int y = y0; y < y1; ++y) {
        if (x1 > x0)
            std::fill(canvas + static_cast<size_t>(y) * width() + x0,
                      canvas + static_cast<size_t>(y) * width() + x1, 0u);
    }
}

void GifDecoder::drawImage(int image, uint32_t* canvas) const {
    const SavedImage& saved = mGif->SavedImages[image];
    const GifImageDesc& d = saved.ImageDesc;
    // An image's own colour table takes precedence over the global one.
    const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : mGif->SColorMap;
    if (map == nullptr || saved.RasterBits == nullptr) return;
    const int transparent = mTransparent[image];
    const int x0 = std::max(d.Left, 0), x1 = std::min(d.Left + d.Width, width());
    const int y0 = std::max(d.Top, 0), y1 = std::min(d.Top + d.Height, height());
    for (int y = y0; y < y1; ++y) {
        const GifByteType* src = saved.RasterBits + static_cast<size_t>(y - d.Top) * d.Width;
        uint32_t* dst = canvas + static_cast<size_t>(y) * width();
        for (int x = x0; x < x1; ++x) {
            const int index = src[x - d.Left];
            // Transparent pixels, and indexes beyond the colour table, leave what the canvas
            // already shows.
            if (index != transparent && index < map->ColorCount)
                dst[x] = opaque(map->Colors[index]);
        }
    }
}

// Here last is the frame the canvas holds, negative for none, and the result is the frame it holds
// afterwards, to be passed as last next time. A target at or before last draws nothing, so going
// back needs a negative last. The canvas rows must be exactly width() words apart.
int GifDecoder::drawFrame(int target, uint32_t* canvas, int last) {
    if (mGif == nullptr || canvas == nullptr || target < 0) return last;
    target = std::min(target, mFrameCount - 1);

    // Jump to the nearest snapshot at or before the target.
    if (target - last >= 2 && !mCacheBuffers.empty()) {
        // upper_bound finds the first snapshot after the target, so the one before it, if any, is
        // the nearest usable one. It helps only if it is further on than the canvas already is.
        auto after = mCacheBuffers.upper_bound(target);
        if (after != mCacheBuffers.begin()) {
            const int s = std::prev(after)->first;
            if (s > last && restoreCacheBuffer(canvas, width(), s)) last = s;
        }
    }

    int first = last < 0 ? 0 : last + 1;
    // A frame on the way that restores a canvas the preserve buffer does not hold needs the
    // whole animation again, so that canvas is saved when it comes by.
    for (int j = std::max(last, 0); j < target; ++j) {
        // The loop starts at last, whose disposal is still to be applied, and leaves out the
        // target, whose disposal waits for a later call.
        if (mRestoreFrom[j] >= 0 && mRestoreFrom[j] != mPreservedIndex) {
            first = 0;
            break;
        }
    }

    if (mDecodedImages <= target) Slurp(mGif, target);
    // Never past the images the file really holds.
    const int limit = std::min(target, mDecodedImages - 1);
    if (limit < first) return last;

    for (int i = first; i <= limit; ++i) {
        if (i == 0) {
            fill(canvas, width(), mBackgroundColor);
        } else {
            // The canvas is first brought to its state after frame q, then saved if needed, and
            // only then drawn on. Saving after the drawing would put frame i into the copy.
            const int q = i - 1;
            if (isDisposed(mDisposals[q]) && !covers(i, q)) {
                if (mDisposals[q] == DISPOSE_PREVIOUS) {
                    restorePreserveBuffer(canvas, width());
                } else {
                    clearRect(q, canvas);  // transparent black, not the background colour
                }
            }
            if (mPreserveFlags[q]) savePreserveBuffer(canvas, width(), q);
            // Snapshots are taken of frames whose number is a multiple of kSnapshotInterval,
            // except frame 0. A disposed frame gets none, because its picture is no longer on the
            // canvas here.
            if (!isDisposed(mDisposals[q]) && i >= 2 && i % kSnapshotInterval == 1) {
                saveCacheBuffer(canvas, width(), q);
            }
        }
        // A disposed frame on the way would be removed again before the next is drawn, so it is
        // drawn only when it is the one to show.
        if (i == limit || !isDisposed(mDisposals[i])) drawImage(i, canvas);
    }
    return limit;
}
