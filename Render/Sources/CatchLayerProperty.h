// Layer keys and layer paths: the texts by which the application addresses one layer ("compId:
// layerId", the composition id without the template's key prefix) and a chain of layers seen
// through nested precompositions (their keys joined with "||").
//
// CatchLayerProperty is also the record the editing access reports for one layer: what it shows
// and where, with one polygon, alpha and layer path per way in which the main composition sees
// it. CatchLayerMatrix is one level of a layer's matrix chain.
#pragma once

#include <string>
#include <vector>

#include "Render/Foundation/Math/AffineT.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/Vec2T.h"

namespace Tolvane::Core {

class RenderAVLayer;

// The layer key of the layer; empty for a null layer or one without a composition.
std::string CatchLayerGenerateLayerKey(RenderAVLayer* layer);

class CatchLayerProperty {
public:
    // The type reported for a shape layer (source types run 1 to 6).
    static constexpr int kTypeShapeLayer = 7;

    CatchLayerProperty() = default;
    // initWithLayer on a fresh record.
    CatchLayerProperty(RenderAVLayer* layer, const std::vector<Vec2T<float>>& polygon, float alpha,
                       const std::string& layerPath);

    // Fills the record from the layer at its composition's current time. With an empty polygon
    // every way in which the layer is seen is computed (polygon, alpha and layer path each);
    // otherwise the given polygon, alpha and path are the one way appended.
    void initWithLayer(RenderAVLayer* layer, const std::vector<Vec2T<float>>& polygon, float alpha,
                       const std::string& layerPath);

    // The asset description with the key prefix taken out of its "key" member ("3&name" gives
    // "name"), written compactly; the text unchanged when it is not a JSON object or its key
    // does not have exactly two "&"-separated pieces.
    static std::string removeAssetKeyPrefix(const std::string& text);

    // The layer keys of the chain in order, joined with "||"; empty for an empty chain.
    static std::string CatchLayerParentPath(const std::vector<RenderAVLayer*>& chain);

    std::string key;
    int type = 0;
    bool enabled = false;
    std::string assetJson;
    std::string assetPath;
    ColorT<float> color{1, 1, 1, 1};
    Vec2T<float> size{0, 0};
    Affinef transform;
    std::vector<std::string> layerPath;
    std::vector<std::vector<Vec2T<float>>> multiVertexs;
    std::vector<float> alphas;
    float alpha = 0;
};

struct CatchLayerMatrix {
    // Projection times world transform of the level's layer, column by column.
    Mat4T<float> matrix;
    bool is3D = false;
    // The unscaled size of the composition holding the level's layer.
    Vec2T<float> compSize{0, 0};
};

}  // namespace Tolvane::Core
