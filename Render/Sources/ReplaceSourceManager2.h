// Applies a replacement description (a JSON array) to a render tree that was just built from a
// template: media files fitted into their assets' boxes through fit compositions, texts painted
// into text areas, power text handed to text sources as user text, precise entries found by key. A
// short-lived worker: each entry point makes one manager, runs one pass and lets it go. What the
// pass makes is registered in and owned by the render manager, which also keeps the fit-composition
// registry of its own tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Import/Model/ZeReplaceableAssetInfo.h"
#include "Render/Sources/ReplaceTypes.h"

namespace Tolvane::Core {

class AVSource;
class Config;
class RenderAVLayer;
class RenderComp;
class RenderContext;
class RenderLayer;
class RenderManager;

class ReplaceSourceManager2 {
public:
    using ReplaceAdaptCompData = ::Tolvane::Core::ReplaceAdaptCompData;

    enum MediaAdaptType : int32_t {
        kMediaAdaptNone = 0,
        kMediaAdaptCover = 1,
        kMediaAdaptFit = 2,
        kMediaAdaptStretch = 3,
        kMediaAdaptTransform = 4,
    };

    // Media attributes of an "attr" object; every key optional, wrong types ignored.
    struct MediaAttr {
        MediaAttr() = default;
        explicit MediaAttr(const JsonValue& object);
        Vec2T<float> position{0.0f, 0.0f};
        int32_t width = 0;
        int32_t height = 0;
        int32_t adaptType = kMediaAdaptNone;
        float transform[6] = {1, 0, 0, 0, 1, 0};  // a, b, tx, c, d, ty
        ZeReplaceableAssetInfo info;
        bool hasPosition = false;
        bool hasSize = false;
    };

    // Text attributes of an "attr" or "power_text" object.
    struct TextAttr {
        TextAttr() = default;
        explicit TextAttr(const JsonValue& object);
        Vec2T<float> position{0.0f, 0.0f};
        ColorT<float> fill{-1, -1, -1, -1};
        ColorT<float> stroke{-1, -1, -1, -1};
        int32_t fontSize = -1;
        float strokeWidth = 0.0f;
        std::string fontFamily;
        std::string fontFile;
        std::string text;
        bool adapt = false;
        bool strokeOverFill = false;
        bool truncate = true;
        bool hasTruncate = false;
        bool standardLineSpacing = false;
        float lineSpacing = 0.0f;
        bool hasPosition = false;
        bool hasText = false;
        bool hasAdapt = false;
        bool hasStrokeWidth = false;
        bool hasStrokeOverFill = false;
        bool hasLineSpacingMode = false;
        bool hasLineSpacing = false;
    };

    // A colour counts as set when none of its channels is negative.
    static bool colorIsSet(const ColorT<float>& color);

    // The manager of a whole tree: the key list holds every source key of the manager.
    ReplaceSourceManager2(RenderManager* manager, RenderContext* context,
                          ReplaceTextPainter painter);
    ReplaceSourceManager2(RenderComp* comp, std::vector<std::string> keys, Config* config,
                          ReplaceTextPainter painter);
    ReplaceSourceManager2(RenderComp* comp, std::vector<std::string> keys,
                          ReplaceTextPainter painter);

    static std::vector<ReplaceOutcome> replace(RenderComp* comp, std::vector<std::string> keys,
                                               const std::string& json, Config* config,
                                               const ReplaceTextPainter& painter);
    static std::vector<ReplaceOutcome> replace(RenderComp* comp, std::vector<std::string> keys,
                                               const std::string& json,
                                               const ReplaceTextPainter& painter);

    // One pass over the description.
    void replace(const std::string& json);
    void preciseReplace(const JsonValue& entry);
    const std::vector<std::string>& getNewSources() const { return mNewSources; }
    const std::vector<std::string>& getNewComps() const { return mNewComps; }
    // One line per record and precise entry met by the last pass.
    const std::vector<ReplaceOutcome>& outcomes() const { return mOutcomes; }

    // --- Media (ReplaceSourceManager2Media.cpp) ---
    AVSource* replaceMediaFile(AVSource* newSource, AVSource* oldSource, const MediaAttr& attr,
                               RenderAVLayer* layer);
    // A fit composition can be made for the box and media sizes: every side above 0, the box
    // within the table of limits for a template's pictures (WorkLimits, PictureKind::kPicture:
    // its sides and its pixels in all).
    static bool fitBoxUsable(int width, int height, int mediaWidth, int mediaHeight);
    // The fit composition of the source in a width x height box; null for adapt type 0 and,
    // with a warning, for sizes fitBoxUsable refuses.
    static RenderComp* createCompToCrop(RenderManager* manager, int width, int height,
                                        AVSource* source, const MediaAttr& attr, bool endless);
    static RenderComp* createCompToCrop(RenderManager* manager, int width, int height,
                                        AVSource* source, MediaAdaptType type);
    static void ReleaseAdaptCompData(RenderManager* manager, Config* config,
                                     const ReplaceAdaptCompData& data);
    void preciseMediaReplace(const JsonValue& entry);

    // --- Text (ReplaceSourceManager2Text.cpp) ---
    // The path of the text image, or empty when nothing was drawn; the document's "ui" is
    // filled with the attributes first.
    static std::string drawTextImage(JsonDocument& document, const TextAttr& attr,
                                     const ReplaceTextPainter& painter);
    void preciseTextReplace(const JsonValue& entry);
    // Hands the record's overrides to a text source (AVSource::setUserTextData), which lays the
    // text out anew with them from the next frame; with a position, places the given layer (or
    // every layer of the source) so that the text box's corner lands on it. True when a layer
    // shows the source; false (with a warning) for a source that is not a text source.
    bool replacePowerText(AVSource* source, const TextAttr& attr, RenderLayer* layer);
    void precisePowerTextReplace(const JsonValue& entry);

    // Step S3: places the layer so that its origin lands on the point of its composition.
    static void placeLayerAt(RenderLayer* layer, const Vec2T<float>& point);
    // The same, but false, leaving the layer as it was, when its parent's world transform at the
    // layer's in point has no finite inverse (a parent scaled to 0).
    static bool placeLayerUnderParentAt(RenderLayer* layer, const Vec2T<float>& point);

    // --- Dynamic templates (ReplaceSourceManager2Dynamic.cpp) ---
    // The targets of one replace entry of a dynamic template's description: the layers found
    // (borrowed) and the composition each was found in, with the entry's file, effective type
    // (1 media, 2 text, 3 power text) and attributes. Invalid when nothing was found.
    struct ReplaceableData {
        bool valid = false;
        std::vector<RenderAVLayer*> layers;
        std::vector<RenderComp*> comps;
        std::string mainFile;
        std::string file;
        int32_t type = 0;
        MediaAttr mediaAttr;
        TextAttr textAttr;
    };
    // One record per replace entry of every group. A group with a "main_file" is the n-th user
    // file of the layout: its entry k fills, in each composition that shows the file, the layer
    // whose UI key is the placed layer's ("dimg" at its start replaced by "d_key_prefix", by
    // default "dtext") followed by "." and k. A group without one fills the layers whose UI key
    // is the entry's "d_key". Empty for a text that is not a JSON array or a template that is not
    // dynamic (with a warning).
    std::vector<ReplaceableData> getReplacedLayers(const std::string& json);
    void handleDynamicTemplate(const JsonValue& root, std::vector<ReplaceableData>& list);

private:
    static bool placeLayer(RenderLayer* layer, const Vec2T<float>& point, bool needInverse);
    void normalPass(const std::string& json);
    // Carries out the records of getReplacedLayers; one outcome per replace entry.
    void dynamicPass(const std::string& json);
    void findInConstruction(int group, int entry, const JsonValue& description,
                            const std::string& mainFile, ReplaceableData& data);
    void findByDKey(const JsonValue& description, ReplaceableData& data);
    void replaceTextRecord(AVSource* oldSource, const TextAttr& attr, ReplaceOutcome& outcome);
    // Step S1: the key of a new source for a file value or provider key; empty on failure.
    std::string createReplacementSource(const std::string& file, const std::string& assetJson);
    // Step S2.
    void letGoOfSource(AVSource* oldSource);
    // Swaps the result in for the old source and then releases the fit compositions that the
    // swap left without use.
    void swapIn(AVSource* oldSource, AVSource* result);
    void releasePending();
    void note(ReplaceOutcome outcome);
    void noteSkip(int type, const char* reason);
    std::vector<AVSource*> sourcesWithUIKey(const std::string& key, bool needUI);

    RenderContext* mRenderContext = nullptr;
    RenderManager* mManager = nullptr;
    RenderComp* mComp = nullptr;
    std::vector<std::string> mKeys;
    Config* mConfig = nullptr;
    ReplaceTextPainter mPainter;
    std::vector<std::string> mNewSources;
    std::vector<std::string> mNewComps;
    std::vector<ReplaceAdaptCompData> mPendingRelease;
    std::vector<ReplaceOutcome> mOutcomes;
    int mRecord = -1;
    int mPrecise = -1;
};

}  // namespace Tolvane::Core
