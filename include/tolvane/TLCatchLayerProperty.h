// What the editing access reports about one layer (TLCatchLayerProperty) and one level of a
// layer's matrix chain (TLCatchLayerMatrix): snapshots that keep no link to the engine.
#pragma once

#include <string>
#include <vector>

#include "tolvane/TLValue.h"

namespace Tolvane::Core {
class CatchLayerProperty;
struct CatchLayerMatrix;
}  // namespace Tolvane::Core

// A 2D affine transform: (x, y) maps to (a x + c y + tx, b x + d y + ty).
struct TLAffineTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;
};

struct TLCatchLayerProperty {
    TLCatchLayerProperty() = default;
    explicit TLCatchLayerProperty(const Tolvane::Core::CatchLayerProperty& property);

    // The layer key "compId:layerId".
    std::string key;
    // The source type (1 file, 2 texture, 3 composition, 4 solid, 5 custom, 6 text) or 7 for a
    // shape layer.
    unsigned type = 0;
    bool enabled = false;
    std::string assetJson;
    std::string assetPath;
    // r, g, b, a: a solid's colour, else white.
    std::vector<float> color;
    TLPoint size;
    TLAffineTransform transform;
    // Parallel lists, one entry per way in which the main composition sees the layer: the
    // chain of precomposition layer keys ("key||key"), the four corners in main-composition
    // pixels and the combined opacity.
    std::vector<std::string> layerPath;
    std::vector<std::vector<TLPoint>> multiVertexs;
    std::vector<float> alphas;
    float alpha = 0;
};

struct TLCatchLayerMatrix {
    TLCatchLayerMatrix() = default;
    explicit TLCatchLayerMatrix(const Tolvane::Core::CatchLayerMatrix& matrix);

    // Projection times world transform, 16 numbers column by column.
    std::vector<float> matrix;
    TLPoint compSize;
};
