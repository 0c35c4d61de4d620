/*
 * Walks the element list once per call, keeps a borrowed view of the biggest readable picture and
 * passes that view on to the matching reader. The header query and the decoding run the same
 * selection, so the reported size belongs to the element that gets decoded. Nothing is copied or
 * kept between calls, so the caller's bytes must stay valid until the call returns.
 */
#include "RenderPlatforms/Linux/Services/Images/IcnsImageReader.h"

#include <cstring>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Images/ImageDetectType.h"
#include "RenderPlatforms/Linux/Services/Images/Jpeg2000ImageReader.h"
#include "RenderPlatforms/Linux/Services/Images/PngImageReader.h"

namespace Tolvane::Core {

namespace {

constexpr size_t kElementHeaderSize = 8;  // four-letter type, then the length with this header

// Big-endian read: 00 00 01 00 gives 256. Each byte is widened before its shift so that a top byte
// of 0x80 or more does not overflow a signed int.
uint32_t be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

struct Payload {
    const uint8_t* data = nullptr;
    size_t length = 0;
    int format = kSniffedUnknown;  // kSniffedPNG or kSniffedJPEG2000
};

bool payloadHeader(const Payload& payload, ImageHeader& header) {
    return payload.format == kSniffedPNG
               ? PngImageReader::readHeader(payload.data, payload.length, header)
               : Jpeg2000ImageReader::readHeader(payload.data, payload.length, header);
}

// The largest PNG or JPEG 2000 element of a well-formed file; false (with a log line) otherwise.
bool largestPicture(const uint8_t* data, size_t length, Payload& best) {
    if (!data || length < kElementHeaderSize || std::memcmp(data, "icns", 4) != 0) return false;
    const uint32_t total = be32(data + 4);
    // The stored length counts its own 8-byte header. Bytes after it are tolerated and ignored,
    // since the walk below ends at total and not at length.
    if (total < kElementHeaderSize || total > length) {
        ZELogWarn("ICNS file of %u bytes is truncated or damaged", total);
        return false;
    }
    int64_t bestArea = 0;
    size_t offset = kElementHeaderSize;
    while (offset < total) {
        if (total - offset < kElementHeaderSize) {
            ZELogWarn("ICNS element at %zu is truncated", offset);
            return false;
        }
        const uint32_t size = be32(data + offset + 4);
        // The size includes the element's header, so the minimum of 8 also guarantees that offset
        // advances and the loop ends. Comparing with total - offset cannot wrap, because offset is
        // below total here.
        if (size < kElementHeaderSize || size > total - offset) {
            ZELogWarn("ICNS element at %zu runs past the file", offset);
            return false;
        }
        Payload candidate{data + offset + kElementHeaderSize, size - kElementHeaderSize};
        candidate.format = SniffImageFormat(candidate.data, candidate.length);
        ImageHeader header;
        // An element of another kind or with an unreadable header is skipped and does not fail the
        // file. The area is computed in 64 bits, and the strict comparison keeps the earlier of
        // two equally large pictures.
        if ((candidate.format == kSniffedPNG || candidate.format == kSniffedJPEG2000) &&
            payloadHeader(candidate, header) && int64_t{header.width} * header.height > bestArea) {
            bestArea = int64_t{header.width} * header.height;
            best = candidate;
        }
        offset += size;
    }
    if (bestArea == 0) {
        ZELogWarn("ICNS file holds no PNG or JPEG 2000 picture");
        return false;
    }
    return true;
}

}  // namespace

bool IcnsImageReader::readHeader(const uint8_t* data, size_t length, ImageHeader& header) {
    Payload payload;
    return largestPicture(data, length, payload) && payloadHeader(payload, header);
}

std::unique_ptr<PlatformImage> IcnsImageReader::decode(const uint8_t* data, size_t length) {
    Payload payload;
    if (!largestPicture(data, length, payload)) return nullptr;
    return payload.format == kSniffedPNG
               ? PngImageReader::decode(payload.data, payload.length)
               : Jpeg2000ImageReader::decode(payload.data, payload.length);
}

}  // namespace Tolvane::Core
