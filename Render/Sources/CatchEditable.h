// The editing access into one render tree: which layers lie under a point of the picture, which
// are visible now, what a layer shows and where (CatchLayerProperty), its enabled flag, the
// stream paths of its editable streams, the matrices of the layer and of the precomposition
// layers above it, and the keyframe stream a stream path names.
//
// Everything is computed from the tree at its current time. The calls read (and setLayerEnabled
// writes) the tree that the owning thread draws: run them on that thread or while holding the
// render manager's draw lock.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Math/RectT.h"
#include "Render/Sources/CatchLayerProperty.h"

namespace Tolvane::Core {

class KeyframeStream;
class RenderAVLayer;
class RenderComp;
class RenderLayer;
class RenderManager;

class CatchEditable {
public:
    // The manager is not owned; null makes every call answer empty, null or false.
    explicit CatchEditable(RenderManager* manager) : mManager(manager) {}

    // One record per AV layer (adjustment layers left out) hit at the main-composition point,
    // bottom to top, nested hits after the layer that shows their composition.
    void hitPointAVLayer(float x, float y, std::vector<CatchLayerProperty>& out);
    // Always empty.
    std::vector<CatchLayerProperty> hitPointReplaceableLayer(float x, float y);
    // One record per AV layer visible now, with every way in which it is seen.
    void getCurrentAVLayerProperty(std::vector<CatchLayerProperty>& out);
    // Layer key to the stream paths of the template's editable properties that belong to the
    // layers hit at the point, in match order.
    std::map<std::string, std::vector<std::string>> searchStreamPathForHitPoint(float x, float y);

    // The AV layer a layer key names in the current template, or null.
    RenderAVLayer* getLayerWithKey(const std::string& key);
    bool getLayerProperty(const std::string& key, CatchLayerProperty& out);
    bool setLayerEnabled(const std::string& key, bool enabled);
    bool setLayerEnabled(RenderLayer* layer, bool enabled);
    // Appends the stream path of the layer's opacity stream.
    bool getLayerEditableStream(const std::string& key, std::vector<std::string>& out);
    bool getLayerEditableStream(RenderLayer* layer, std::vector<std::string>& out);
    // Appends one record per level, the layer's own first, then up the chain of precomposition
    // layers the layer path names ("key||key", outermost first); rect gets the layer rectangle.
    bool getLayerMatrices(const std::string& key, const std::string& layerPath,
                          std::vector<CatchLayerMatrix>& out, RectT<float>& rect);
    bool getLayerMatrices(RenderAVLayer* layer, const std::vector<RenderAVLayer*>& chain,
                          std::vector<CatchLayerMatrix>& out, RectT<float>& rect);
    // The stream path of the stream the match names lead to from the layer's root group; "".
    std::string getStreamPath(RenderLayer* layer, const std::vector<std::string>& names);
    // The keyframe stream a stream path names, or empty.
    std::shared_ptr<KeyframeStream> searchKeyframeStreamForPath(const std::string& path);

    RenderManager* manager() const { return mManager; }

private:
    // The composition the path's composition id names in the current template, or null.
    RenderComp* compForId(const std::string& compId) const;
    std::string keyPrefix() const;

    RenderManager* mManager;
};

}  // namespace Tolvane::Core
