#include "tolvane/TLCatchLayerProperty.h"

#include "Render/Sources/CatchLayerProperty.h"

TLCatchLayerProperty::TLCatchLayerProperty(const Tolvane::Core::CatchLayerProperty& property)
    : key(property.key),
      type(static_cast<unsigned>(property.type)),
      enabled(property.enabled),
      assetJson(property.assetJson),
      assetPath(property.assetPath),
      color{property.color.r, property.color.g, property.color.b, property.color.a},
      size{property.size.x, property.size.y},
      layerPath(property.layerPath),
      alphas(property.alphas),
      alpha(property.alpha) {
    // The engine's (a, b, tx, c, d, ty) maps x to a x + b y + tx; here b and c swap roles.
    const auto& t = property.transform;
    transform = TLAffineTransform{t.a, t.c, t.b, t.d, t.tx, t.ty};
    multiVertexs.reserve(property.multiVertexs.size());
    for (const auto& polygon : property.multiVertexs) {
        std::vector<TLPoint> points;
        points.reserve(polygon.size());
        for (const auto& p : polygon) points.push_back(TLPoint{p.x, p.y});
        multiVertexs.push_back(std::move(points));
    }
}

TLCatchLayerMatrix::TLCatchLayerMatrix(const Tolvane::Core::CatchLayerMatrix& record)
    : matrix(record.matrix.data(), record.matrix.data() + 16),
      compSize{record.compSize.x, record.compSize.y} {}
