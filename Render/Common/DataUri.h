// Images embedded in a description as "data:" URIs (RFC 2397), as Bodymovin files carry them:
// "data:image/png;base64,iVBORw0...". Only base64 payloads of a known image type are taken; the
// bytes are handed to the image decoder in memory, never written to a file, and nothing in the
// URI is ever used as a path.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Tolvane::Core {

class DataUri {
public:
    DataUri() = delete;

    // Longest URI decoded (64 MiB of text, 48 MiB of image): an image beyond it could not be
    // decoded within the image limits anyway.
    static constexpr size_t kMaxUriBytes = size_t{64} << 20;

    // True when text is a "data:" URI (the scheme in any case), well formed or not.
    static bool IsDataUri(const std::string& text);

    // The bytes of "data:image/TYPE;base64,PAYLOAD" with TYPE one of png, jpeg, jpg, webp, gif
    // and bmp (any case), at most kMaxUriBytes long. False, with `problem` set ("not base64",
    // "the type text/plain is not an image type"...) and `bytes` empty, otherwise.
    static bool DecodeImage(const std::string& uri, std::vector<unsigned char>& bytes,
                            std::string& problem);
};

}  // namespace Tolvane::Core
