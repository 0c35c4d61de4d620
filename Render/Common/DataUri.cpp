/*
 * Recognises "data:" URIs and decodes the base64 images in them into memory. DecodeImage checks
 * the scheme, the length, the media type and then the payload, so nothing is allocated for the
 * payload before the header is accepted; each failure sets a problem text and leaves the output
 * empty.
 */
#include "Render/Common/DataUri.h"

#include <algorithm>
#include <cctype>

#include "Render/Foundation/Packs/Base64.h"

namespace Tolvane::Core {

namespace {

constexpr char kScheme[] = "data:";
constexpr size_t kSchemeLength = sizeof kScheme - 1;
constexpr char kBase64Marker[] = ";base64";
// Image subtypes the decoder reads from memory.
constexpr const char* kImageTypes[] = {"png", "jpeg", "jpg", "webp", "gif", "bmp"};

std::string lowered(std::string text) {
    // The parameter is unsigned char because std::tolower is undefined for negative values.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

bool DataUri::IsDataUri(const std::string& text) {
    // Lowers only the scheme's five characters, not the whole text.
    return text.size() >= kSchemeLength && lowered(text.substr(0, kSchemeLength)) == kScheme;
}

bool DataUri::DecodeImage(const std::string& uri, std::vector<unsigned char>& bytes,
                          std::string& problem) {
    bytes.clear();
    if (!IsDataUri(uri)) {
        problem = "not a data: URI";
        return false;
    }
    if (uri.size() > kMaxUriBytes) {
        problem = "longer than " + std::to_string(kMaxUriBytes >> 20) + " MiB";
        return false;
    }
    const size_t comma = uri.find(',');
    if (comma == std::string::npos) {
        problem = "no data after the media type";
        return false;
    }
    // "image/png;base64": the media type, no parameters but the base64 marker at its end.
    const std::string header = lowered(uri.substr(kSchemeLength, comma - kSchemeLength));
    // A header shorter than the marker gives npos, where the subtraction would wrap round. For
    // "image/png;base64" the marker starts at 9, leaving "image/png".
    const size_t marker = header.size() >= sizeof kBase64Marker - 1
                              ? header.size() - (sizeof kBase64Marker - 1)
                              : std::string::npos;
    if (marker == std::string::npos || header.compare(marker, std::string::npos, kBase64Marker)) {
        problem = "not base64 data";
        return false;
    }
    const std::string type = header.substr(0, marker);
    // The prefix test comes first: compare(6, ...) throws on a type shorter than six characters.
    const bool image =
        type.compare(0, 6, "image/") == 0 &&
        std::any_of(std::begin(kImageTypes), std::end(kImageTypes), [&](const char* known) {
            return type.compare(6, std::string::npos, known) == 0;
        });
    if (!image) {
        problem = "the type " + (type.empty() ? std::string("(none)") : type) +
                  " is not an image type that is read";
        return false;
    }
    const char* payload = uri.data() + comma + 1;
    const size_t length = uri.size() - comma - 1;
    // Four characters carry at most three bytes, so 8 characters reserve 7 bytes for at most 6;
    // the size is cut to the decoded count below.
    bytes.resize(3 * length / 4 + 1);
    const size_t decoded = length > 0 ? base64_decode(payload, length, bytes.data()) : 0;
    if (decoded == 0) {
        bytes.clear();
        problem = "the base64 data is malformed or empty";
        return false;
    }
    bytes.resize(decoded);
    return true;
}

}  // namespace Tolvane::Core
