/*
 * Chooses an image reader from the data itself, not from a file name, and runs its header or
 * decode function. Both entry points sniff the bytes anew and share one format table, so a header
 * query and a later decode of the same bytes reach the same reader. Nothing is kept between calls.
 */
#include "RenderPlatforms/Linux/Services/Images/PlatformImageDecoder.h"

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Images/BmpImageReader.h"
#include "RenderPlatforms/Linux/Services/Images/GifImageReader.h"
#include "RenderPlatforms/Linux/Services/Images/HeifImageReader.h"
#include "RenderPlatforms/Linux/Services/Images/IcnsImageReader.h"
#include "RenderPlatforms/Linux/Services/Images/IconImageReader.h"
#include "RenderPlatforms/Linux/Services/Images/ImageDetectType.h"
#include "RenderPlatforms/Linux/Services/Images/Jpeg2000ImageReader.h"
#include "RenderPlatforms/Linux/Services/Images/JpegImageReader.h"
#include "RenderPlatforms/Linux/Services/Images/PngImageReader.h"
#include "RenderPlatforms/Linux/Services/Images/TiffImageReader.h"

namespace Tolvane::Core {

namespace {

// The two functions are set as a pair, so size and pixels come from the same format's code.
struct Reader {
    bool (*readHeader)(const uint8_t*, size_t, ImageHeader&);
    std::unique_ptr<PlatformImage> (*decode)(const uint8_t*, size_t);
};

// Fills `reader` only when it returns true. On false the pointers stay unset, so callers must test
// the result before calling through them.
bool readerFor(const uint8_t* data, size_t length, Reader& reader) {
    const int format = SniffImageFormat(data, length);
    switch (format) {
        case kSniffedJPEG:
            reader = {JpegImageReader::readHeader, JpegImageReader::decode};
            return true;
        case kSniffedPNG:
            reader = {PngImageReader::readHeader, PngImageReader::decode};
            return true;
        case kSniffedGIF:
            reader = {GifImageReader::readHeader, GifImageReader::decode};
            return true;
        case kSniffedBMP:
            reader = {BmpImageReader::readHeader, BmpImageReader::decode};
            return true;
        // Both sniffed kinds go to one reader.
        case kSniffedHEIF:
        case kSniffedHEIC:
            reader = {HeifImageReader::readHeader, HeifImageReader::decode};
            return true;
        case kSniffedTIFF:
            reader = {TiffImageReader::readHeader, TiffImageReader::decode};
            return true;
        case kSniffedJPEG2000:
            reader = {Jpeg2000ImageReader::readHeader, Jpeg2000ImageReader::decode};
            return true;
        case kSniffedICO:
            reader = {IconImageReader::readHeader, IconImageReader::decode};
            return true;
        case kSniffedICNS:
            reader = {IcnsImageReader::readHeader, IcnsImageReader::decode};
            return true;
        // Kept apart from the default so that the log tells unrecognised data from a known format
        // that has no reader here.
        case kSniffedUnknown:
            ZELogWarn("data is not an image this platform recognises");
            return false;
        // A format added to the sniffer ends here, refused by name, until it gets its own case.
        default:
            ZELogWarn("%s images cannot be decoded on this platform",
                      SniffedImageFormatName(format));
            return false;
    }
}

}  // namespace

bool PlatformImageDecoder::readHeader(const uint8_t* data, size_t length, ImageHeader& header) {
    Reader reader;
    // The && matters: it stops before the unset function pointer when no reader was found.
    return readerFor(data, length, reader) && reader.readHeader(data, length, header);
}

std::unique_ptr<PlatformImage> PlatformImageDecoder::decode(const uint8_t* data, size_t length) {
    Reader reader;
    // Null can mean that no reader fits or that the chosen reader failed; the result does not tell
    // which.
    return readerFor(data, length, reader) ? reader.decode(data, length) : nullptr;
}

}  // namespace Tolvane::Core
