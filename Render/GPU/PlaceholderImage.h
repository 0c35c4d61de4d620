// The engine's built-in placeholder picture, kept as base64 text of a small JPEG.
#pragma once

#include <cstdint>
#include <vector>

namespace Tolvane::Core {

extern const char kPlaceholderImageBase64[];

// The JPEG bytes of the placeholder; empty if the text were malformed.
std::vector<uint8_t> DecodePlaceholderImage();

}  // namespace Tolvane::Core
