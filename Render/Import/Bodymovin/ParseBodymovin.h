// Builds a Bodymovin description (data.json, read by BM_ConfigUtils) into the render tree of a
// manager: the top-level layers into the manager itself, one composition and composition source
// per precomposition asset, solid and media-file sources, shape trees, text layers (documents,
// fonts from the fonts list, animators and range selectors), masks, effects, layer styles and
// the keyframe streams of every layer. All work happens in the constructor; ok() tells whether
// a tree was built. The compositions, layers and sources belong to the manager.
//
// Which source each asset got is kept here, for this build only, so that a second build from the
// same Config (player, then exporter) makes its own sources.
#pragma once

#include <rapidjson/fwd.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/GPU/BlendMode.h"
#include "Render/Import/CompositionWalkGuard.h"

namespace Tolvane::Core {

class BM_ConfigUtils;
class Config;
class PLGroup;
class RenderAVLayer;
class RenderCameraLayer;
class RenderComp;
class RenderLayer;
class RenderManager;
class SelectorRange;
class TextDocument;
class TextSourceProvider;
struct BMAsset;
struct BMLayer;

class ParseBodymovin {
public:
    static constexpr int AELayerBlendModesCount = 17;
    static const BlendMode AELayerBlendModes[AELayerBlendModesCount];
    static constexpr int AELayerStyleBlendModesCount = 34;
    static const BlendMode AELayerStyleBlendModes[AELayerStyleBlendModesCount];

    ParseBodymovin(RenderManager* manager, Config* config);
    virtual ~ParseBodymovin();
    ParseBodymovin(const ParseBodymovin&) = delete;
    ParseBodymovin& operator=(const ParseBodymovin&) = delete;

    // False when nothing was built: no manager, a Config of another format, or a frame rate
    // that is not a positive number (each with a log line).
    bool ok() const { return mOk; }

    // Builds the top-level layers of the description into the manager and marks the built
    // compositions loaded; the constructor runs it. The text is not read: the rows come from
    // the configuration's reader. A second call would add every layer once more, so it is
    // refused (false, with a log line), as is a call on a builder that has no reader.
    bool loadJson(const std::string& json);
    void createMainComp();
    // The composition of a precomposition asset, sized by the layer that shows it; null for an
    // asset without id.
    RenderComp* createComp(const BMLayer& layer, const BMAsset& asset);
    // One layer of parent, or null for a row that gives none.
    RenderLayer* createLayer(RenderComp* parent, const BMLayer& row);
    void updateRenderLayer(RenderLayer* layer, const BMLayer& row);
    void parseTransformData(RenderLayer* layer, const std::string& json);
    void parseTimeRemap(RenderLayer* layer, const std::string& json);
    void parseCameraZoom(RenderCameraLayer* camera, const std::string& json);
    void parseShape(RenderLayer* layer, const std::shared_ptr<PLGroup>& root,
                    const std::string& json);
    // The text of a text layer ("t"): Source Text documents, animators and their selectors.
    void parseText(RenderLayer* layer, const std::shared_ptr<TextSourceProvider>& provider,
                   const std::string& json);
    void parseEffects(RenderLayer* layer, const std::string& json);
    void parseMaskData(RenderAVLayer* layer, const std::string& json);
    void parseLayerStyles(RenderAVLayer* layer, const std::string& json);

private:
    // Builds rows into comp, the last row first, so that the first row is drawn on top.
    void addLayers(RenderComp* comp, const std::vector<std::unique_ptr<BMLayer>>& rows);
    // The source of a precomposition or media-file asset, made on first use.
    std::string assetSource(const BMLayer& row, const BMAsset& asset);
    const BMAsset* findAsset(const std::string& id) const;
    void parseTextDocuments(RenderLayer* layer, TextSourceProvider& provider,
                            const JsonValue& keys);
    void parseTextAnimator(RenderLayer* layer, TextSourceProvider& provider, const JsonValue& item);
    void parseTextSelector(RenderLayer* layer, SelectorRange& selector, const JsonValue& object);
    // Family, style and file of the document's font name ("f") from the fonts list.
    void applyFont(TextDocument& document);

    RenderManager* mManager;
    Config* mConfig;
    BM_ConfigUtils* mReader = nullptr;
    double mFrameRate = 0.0;
    bool mOk = false;
    bool mLoaded = false;
    // Asset id to the source made for it in this build.
    std::map<std::string, std::string> mSourceIds;
    std::vector<RenderComp*> mComps;
    CompositionWalkGuard mWalk;
    // Font names and files reported missing in this build.
    std::set<std::string> mMissingFonts;
};

// A layer's "bm" as an engine blend mode; values outside 1..16 give Normal.
BlendMode BMConvertToZEBlendMode(int mode);

}  // namespace Tolvane::Core
