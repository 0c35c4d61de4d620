// The first-generation replace manager: two older JSON dialects, kept as engine API for hosts
// that drive a render tree directly. Nothing else in the engine calls it; the template handle's
// replacement goes through ReplaceSourceManager2, with which it shares no state (it reuses that
// manager's stateless helpers: fit compositions and layer placement).
//
// - The replaced-layer list: getReplacedLayers reads the Config's stored replacement description
//   and returns, per replace entry, the layers it targets; a host may filter the list, then
//   replace carries it out. A normal template only hands "power_text" overrides to its text
//   sources and lists nothing.
// - "source_type" records: replace_s replaces media files (fitted through a composition, placed
//   at a point) and text overrides in one step.
//
// The manager's only field is the render manager it works on; what it makes is registered in and
// owned by that render manager. RenderManager::replaceSourceManager makes it on first request.
//
// JSON: every text goes through JsonReader::Parse; a value of another type than the one read
// counts as absent, and of a key given twice the later one wins.
//
// Threads: the entries (getReplacedLayers, replace, both replace_s) take the render manager's
// draw lock themselves, so they run between two frames from any thread; they must never be
// called from inside drawing (the lock is not re-entrant). The other members are the entries'
// steps and expect the caller to hold the lock or to own the tree's thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Math/Vec2T.h"

namespace Tolvane::Core {

class AVSource;
class RenderAVLayer;
class RenderComp;
class RenderLayer;
class RenderManager;

// The fields of one replace entry of a dynamic template's description.
struct ReplaceAssetData {
    std::string dKey;        // "d_key"
    std::string dKeyPrefix;  // "d_key_prefix"
    int32_t type = 0;        // "type"
    std::string text;        // "text"
    std::string fill;        // "fill"
    std::string stroke;      // "stroke"
    std::string fontFile;    // "font_file"
    std::string file;        // "file"
    int32_t reserved = 0;    // not filled here
};

// The targets found for one replace entry. layers, comps and layerIds run in parallel: the
// composition each layer was found in and the layer's id, by which replace finds it again.
struct ReplaceableData {
    bool found = false;
    std::vector<RenderAVLayer*> layers;  // borrowed from the tree
    std::vector<RenderComp*> comps;      // borrowed from the tree
    std::string json;                    // the entry as compact JSON text
    std::string mainFile;                // the element's "main_file" (segment elements)
    ReplaceAssetData assetData;          // for the caller's information; replace reads json
    std::vector<std::string> extra;      // left empty
    std::vector<std::string> layerIds;
};

class ReplaceSourceManager {
public:
    // How media is scaled into its fit composition, with rx = box width / media width and
    // ry = box height / media height.
    enum MediaAdaptType : int32_t {
        kMediaAdaptCover = 0,    // max(rx, ry) both ways (also every value not listed)
        kMediaAdaptFit = 1,      // min(rx, ry) both ways: the whole media inside the box
        kMediaAdaptStretch = 2,  // (rx, ry)
    };

    // Records of one pass that changed something, and those passed over.
    struct Counts {
        int applied = 0;
        int passedOver = 0;
    };

    explicit ReplaceSourceManager(RenderManager* manager);
    ~ReplaceSourceManager() = default;
    ReplaceSourceManager(const ReplaceSourceManager&) = delete;
    ReplaceSourceManager& operator=(const ReplaceSourceManager&) = delete;

    // A colour text ("#" and 3, 4, 6 or 8 hex digits, read as RGB, ARGB, RRGGBB or AARRGGBB)
    // packed as 0xAARRGGBB for the text builder; false when a channel comes out unset.
    static bool packColor(const std::string& text, uint32_t& packed);

    // --- The replaced-layer list (ReplaceSourceManager.cpp) ---
    // One record per replace entry of a dynamic template's stored description (none for a normal
    // template, whose "power_text" overrides this applies at once; normalPass, when given, then
    // counts the elements it applied and those it passed over).
    std::vector<ReplaceableData> getReplacedLayers(Counts* normalPass = nullptr);
    // Gives each "power_text" object to the text source of its asset; an element applied counts
    // as applied, every other element of the array as passed over.
    Counts handleNormalTemplate(JsonValue& root, std::vector<ReplaceableData>& list);
    void handleDynamicTemplate(JsonValue& root, std::vector<ReplaceableData>& list);
    // Fills the named fields from the entry's members; other fields keep their values.
    void parseReplaceAssetJson(JsonValue entry, ReplaceAssetData& data);
    // Carries out the found records: type 1 shows "file", type 2 draws the text into a picture
    // of the private temporary folder and shows it, types 2 and 3 give the text overrides to the
    // targets' text sources. A new source that does not open is removed again and the layers
    // keep theirs. A layer no longer in its composition is passed over; so is a record with no
    // layer left. Old sources stay registered.
    Counts replace(std::vector<ReplaceableData>& list);

    // --- "source_type" records (ReplaceSourceManagerRecords.cpp) ---
    // A JSON array of records; nothing for a text that does not parse to one. Media records
    // delete the sources they replace, and the compositions those showed, once nothing shows
    // them any more (the parts of a laid-out dynamic template stay).
    Counts replace_s(const std::string& json);
    Counts replace_s(const JsonValue& root);
    // One record each; true when it changed something.
    bool processMediaFile_s(const JsonValue& record);
    bool processText_s(const JsonValue& record);
    // A w x h composition of the tree showing the media centred and scaled by the adapt type;
    // null, with a warning, for a box side <= 0 or above the image limit or media of size 0.
    RenderComp* createCompToCrop(int32_t width, int32_t height, AVSource* source,
                                 MediaAdaptType type);

private:
    Counts applyRecords(const JsonValue& root);
    // The layers of the record still in their compositions; layer i pairs with comps[i].
    std::vector<RenderAVLayer*> liveTargets(const ReplaceableData& record) const;
    bool replaceMedia(const std::string& file, const std::vector<RenderAVLayer*>& targets);
    bool replaceTextPicture(const JsonValue& entry, const std::vector<RenderAVLayer*>& targets);
    // Sources whose asset description's "ui_key" is the key (text sources only when asked).
    std::vector<AVSource*> sourcesWithUIKey(const std::string& key, bool textOnly) const;
    // The key of the source to show the media in a width x height box: the media itself when
    // its size is the box's, else a fit composition's source described by assetJson. A box or
    // media size no composition can take leaves the media unfitted, with one warning per record
    // (warned).
    std::string fitted(AVSource* media, int width, int height, int32_t adapt,
                       const std::string& assetJson, bool& warned);
    // Deletes the sources of the keys that no layer uses and then the compositions they showed
    // that nothing else shows, with the sources of those compositions' layers that nothing
    // else uses, repeating while a deleted composition frees more.
    void releaseUnused(const std::vector<std::string>& keys);
    // Places the layer's origin at the point of its composition (the media form; the text form
    // passes the point less its text box origin). Skipped, with a warning, when the parent's
    // transform cannot be undone.
    static void place(RenderLayer* layer, const Vec2T<float>& point);

    RenderManager* mManager;
};

}  // namespace Tolvane::Core
