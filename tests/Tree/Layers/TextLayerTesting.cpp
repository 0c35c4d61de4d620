/*
 * Finds the monospaced test font and measures the ink of drawn text, so tests can compare glyph
 * positions in a read-back picture with ones worked out by hand.
 */
#include "TextLayerTesting.h"

#include <algorithm>

#include "Render/Text/FontDiscovery.h"
#include "Render/Text/FontRegistry.h"

using namespace Tolvane::Core;

namespace TolvaneTest {

std::string MonoFontFile() {
    // The system fonts are registered first, before discovery is asked for the family by name.
    for (const std::string& path : FontRegistry::SystemFontFiles())
        FontRegistry::LoadFontFile(path, FontRegistry::kSystemFontPriority);
    FontDiscovery* discovery = FontDiscovery::Installed();
    const std::string file = discovery ? discovery->findFontFile("DejaVu Sans Mono") : "";
    if (file.empty() || !FontRegistry::LoadFontFile(file, -1)) return std::string();
    return file;
}

InkBox InkIn(const std::vector<Rgba8>& pixels, int width, int height, int x0, int y0, int x1,
             int y1) {
    InkBox box;
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(width, x1);
    y1 = std::min(height, y1);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Row 0 of the picture is its bottom row, so y is flipped: at height 100, y = 60 reads
            // row 39.
            const size_t index = static_cast<size_t>(height - 1 - y) * width + x;
            if (index >= pixels.size()) continue;
            const Rgba8& p = pixels[index];
            if (p[3] == 0) continue;
            if (!box.found) {
                box.found = true;
                box.left = box.right = x;
                box.top = box.bottom = y;
            }
            box.left = std::min(box.left, x);
            // One past the pixel, as right is exclusive: a single inked column at x = 5 gives left
            // 5, right 6.
            box.right = std::max(box.right, x + 1);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y + 1);
            if (p[3] > box.peak[3]) box.peak = p;
        }
    }
    return box;
}

}  // namespace TolvaneTest
