/*
 * Builds the texts that address layers and fills the record that describes one layer.
 * initWithLayer takes key, asset and type first, then size and anchor by kind of layer, then the
 * transform, and last the ways the layer is seen, where multiVertexs, alphas and layerPath belong
 * together by index. It adds to those lists without clearing them, so a record is meant to be
 * filled once.
 */
#include "Render/Sources/CatchLayerProperty.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/AVSourceType.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderAVLayer.h"
#include "Render/Tree/Layers/RenderShapeLayer.h"

namespace Tolvane::Core {

std::string CatchLayerGenerateLayerKey(RenderAVLayer* layer) {
    if (layer == nullptr || layer->parentComp() == nullptr) return std::string();
    const std::string& name = layer->parentComp()->name();
    // A name with exactly one "&" carries a key prefix before it.
    std::string compId = name;
    const size_t cut = name.find('&');
    // "3&main" gives "main"; "main" and "a&b&c" stay whole, since neither has exactly one "&".
    if (cut != std::string::npos && name.find('&', cut + 1) == std::string::npos) {
        compId = name.substr(cut + 1);
    }
    return compId + ":" + layer->layerID();
}

std::string CatchLayerProperty::CatchLayerParentPath(const std::vector<RenderAVLayer*>& chain) {
    std::string path;
    for (size_t i = 0; i < chain.size(); ++i) {
        if (i > 0) path += "||";
        path += CatchLayerGenerateLayerKey(chain[i]);
    }
    return path;
}

CatchLayerProperty::CatchLayerProperty(RenderAVLayer* layer,
                                       const std::vector<Vec2T<float>>& polygon, float alpha,
                                       const std::string& layerPath) {
    initWithLayer(layer, polygon, alpha, layerPath);
}

void CatchLayerProperty::initWithLayer(RenderAVLayer* layer,
                                       const std::vector<Vec2T<float>>& polygon, float alpha,
                                       const std::string& layerPath) {
    if (layer == nullptr) return;
    key = CatchLayerGenerateLayerKey(layer);
    enabled = layer->enabled();
    // The member gets the layer's own alpha; the parameter of the same name hides it and goes into
    // alphas further down.
    this->alpha = layer->alpha();
    AVSource* source = layer->layerSource();
    if (source != nullptr) {
        assetJson = removeAssetKeyPrefix(source->getConfigJson());
        type = static_cast<int>(source->sourceType());
    }
    const bool shape = dynamic_cast<RenderShapeLayer*>(layer) != nullptr;
    const bool text = source != nullptr && source->sourceType() == kAVSourceTypeText;
    Vec2T<float> anchor(0, 0);
    // Shape and text layers are measured by their layer rectangle, others by their width and
    // height. The shape type replaces a type taken from a source above, so this must come after
    // it.
    if (shape || text) {
        if (shape) type = kTypeShapeLayer;
        const RectT<float> rect = layer->layerRect();
        size = Vec2T<float>(rect.width, rect.height);
        // The negated centre of the rectangle: x 10, y 20, width 100 and height 40 give (-60,
        // -40). Other layers keep the anchor (0, 0).
        anchor = Vec2T<float>(-(rect.x + rect.width / 2), -(rect.y + rect.height / 2));
    } else {
        if (source != nullptr) {
            // Only a solid sets the colour; otherwise the record keeps the one it had, white when
            // fresh.
            if (type == kAVSourceTypeSolid) color = source->sourceColor();
            assetPath = source->mainFile();
        }
        size = Vec2T<float>(static_cast<float>(layer->width(false)),
                            static_cast<float>(layer->height(false)));
    }
    const Vec3T<float> position = layer->position();
    const Vec3T<float> scale = layer->scale();
    transform.set(anchor, Vec2T<float>(position.x, position.y), Vec2T<float>(scale.x, scale.y),
                  layer->rotation().z);
    // An empty polygon asks the layer for its outlines, with one chain turned into a path for each
    // way it is seen.
    if (polygon.empty()) {
        std::vector<std::vector<RenderAVLayer*>> chains;
        layer->getLayerTightBoundingBox(multiVertexs, alphas, chains);
        for (const auto& chain : chains) this->layerPath.push_back(CatchLayerParentPath(chain));
    } else {
        alphas.push_back(alpha);
        multiVertexs.push_back(polygon);
        this->layerPath.push_back(layerPath);
    }
}

std::string CatchLayerProperty::removeAssetKeyPrefix(const std::string& text) {
    JsonDocument doc;
    if (!JsonReader::ParseObject(text, doc)) return text;
    // An object without a text "key" is still written out again below, so its spacing may change.
    auto member = doc.FindMember("key");
    if (member != doc.MemberEnd() && member->value.IsString()) {
        const std::string value(member->value.GetString(), member->value.GetStringLength());
        std::vector<std::string> pieces;
        size_t start = 0;
        while (start <= value.size()) {
            const size_t cut = value.find('&', start);
            const size_t end = cut == std::string::npos ? value.size() : cut;
            if (end > start) pieces.push_back(value.substr(start, end - start));
            if (cut == std::string::npos) break;
            start = cut + 1;
        }
        // Empty pieces were dropped, so "3&name" and "3&&name" both count two, while "name" counts
        // one and returns the text untouched.
        if (pieces.size() != 2) return text;
        // Passing the allocator makes the document copy the characters; pieces is gone by the time
        // the document is written.
        member->value.SetString(pieces[1].c_str(),
                                static_cast<rapidjson::SizeType>(pieces[1].size()),
                                doc.GetAllocator());
    }
    JsonStringBuffer buffer;
    JsonWriter writer(buffer);
    doc.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace Tolvane::Core
