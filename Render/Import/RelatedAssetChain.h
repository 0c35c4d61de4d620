// The assets that follow the user files of a dynamic segment: layers whose ui key is
// "<source ui key>.<n>" show, in n order, the assets related to the file of that source. Shared
// by the ZE1 and ZE2 readers, which hold their layers and assets through different pointers.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Render/Import/Model/TemplateAsset.h"

namespace Tolvane::Core {

struct RelatedAssetChain {
    // The ui key of each replace source (the first non-empty one among the layers showing it, or
    // empty); false when no source has one.
    template <class LayersBySource>
    static bool SourceUIKeys(const std::vector<std::string>& sources,
                             const LayersBySource& layersBySource,
                             std::vector<std::string>& uiKeys) {
        uiKeys.assign(sources.size(), std::string());
        bool anyKey = false;
        for (size_t i = 0; i < sources.size(); ++i) {
            auto layers = layersBySource.find(sources[i]);
            if (layers == layersBySource.end()) continue;
            for (const auto& layer : layers->second) {
                if (layer->uiKey.empty()) continue;
                uiKeys[i] = layer->uiKey;
                anyKey = true;
                break;
            }
        }
        return anyKey;
    }

    // Appends the assets of the layers numbered 1, 2, ... to `related`, stopping at the first
    // missing number or at a layer whose source has no asset.
    template <class Layer, class AssetMap>
    static void AppendNumbered(const std::map<int32_t, const Layer*>& numbered,
                               const AssetMap& assets, std::vector<TemplateAsset>& related) {
        for (int32_t n = 1; n < INT32_MAX; ++n) {
            auto found = numbered.find(n);
            if (found == numbered.end()) break;
            auto asset = assets.find(found->second->source);
            if (asset == assets.end()) break;
            related.push_back(*asset->second);
        }
    }

    // The related assets of one slot of a composition; empty for a slot out of range.
    static std::vector<TemplateAsset> AtSlot(
        const std::vector<std::vector<TemplateAsset>>& relatedAssets, int slot) {
        if (slot < 0 || static_cast<size_t>(slot) >= relatedAssets.size()) return {};
        return relatedAssets[static_cast<size_t>(slot)];
    }
};

}  // namespace Tolvane::Core
