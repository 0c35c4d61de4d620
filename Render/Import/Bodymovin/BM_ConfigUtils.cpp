/*
 * Parses a Bodymovin description once and turns it into plain rows that outlive the JSON document.
 * The constructors call load, which walks the root's members in file order, stores the simple
 * values and passes assets, layers and fonts to their own loaders; its result becomes valid. The
 * root's layers and those of a precomposition asset go through the same loadLayers and readLayer,
 * and both add to the one undrawnItems list. A loader returns false only for a container of the
 * wrong shape, which stops the whole load; single elements that are not objects are skipped.
 */
#include "Render/Import/Bodymovin/BM_ConfigUtils.h"

#include <algorithm>
#include <limits>

#include "Render/Common/DataUri.h"
#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Foundation/Unique.h"
#include "Render/Import/Bodymovin/BMUndrawnItems.h"

namespace Tolvane::Core {

namespace {

int clampToInt(int64_t value) {
    // Sizes are kept in 64 bits and narrowed here, so with a 32-bit int a width of 3000000000
    // reports 2147483647 instead of wrapping to a negative number.
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// Fills the row in one pass over the members; unknown keys are ignored. Nested objects and arrays
// are written back to text because the parsed document is local to load and is gone when the
// builder reads the row. One of the wrong kind, such as a "ks" that is an array, matches no branch
// and leaves its text empty.
void readLayer(const JsonValue& object, BMLayer& layer) {
    for (const auto& member : object.GetObject()) {
        const std::string key = JsonReader::Name(member);
        const JsonValue& value = member.value;
        if (key == "ind")
            JsonReader::ToInt32(value, layer.ind);
        else if (key == "ty")
            JsonReader::ToInt32(value, layer.ty);
        else if (key == "w")
            JsonReader::ToInt32(value, layer.w);
        else if (key == "h")
            JsonReader::ToInt32(value, layer.h);
        else if (key == "sw")
            JsonReader::ToInt32(value, layer.sw);
        else if (key == "sh")
            JsonReader::ToInt32(value, layer.sh);
        else if (key == "sc")
            JsonReader::ToString(value, layer.sc);
        else if (key == "refId")
            JsonReader::ToString(value, layer.refId);
        else if (key == "ddd")
            JsonReader::ToInt32(value, layer.ddd);
        else if (key == "st")
            JsonReader::ToDouble(value, layer.st);
        else if (key == "ip")
            JsonReader::ToDouble(value, layer.ip);
        else if (key == "op")
            JsonReader::ToDouble(value, layer.op);
        else if (key == "parent")
            JsonReader::ToInt32(value, layer.parent);
        else if (key == "bm")
            JsonReader::ToInt32(value, layer.bm);
        else if (key == "tt")
            JsonReader::ToInt32(value, layer.tt);
        else if (key == "td")
            JsonReader::ToInt32(value, layer.td);
        else if (key == "hd")
            JsonReader::ToBool(value, layer.hd);
        else if (key == "ao")
            JsonReader::ToInt32(value, layer.ao);
        else if (key == "sr")
            JsonReader::ToDouble(value, layer.sr);
        else if (key == "t" && value.IsObject())
            layer.t = JsonReader::Write(value);
        else if (key == "ks" && value.IsObject())
            layer.ks = JsonReader::Write(value);
        else if (key == "masksProperties" && value.IsArray())
            layer.masksProperties = JsonReader::Write(value);
        else if (key == "shapes" && value.IsArray())
            layer.shapes = JsonReader::Write(value);
        else if (key == "ef" && value.IsArray())
            layer.ef = JsonReader::Write(value);
        else if (key == "sy" && value.IsArray())
            layer.sy = JsonReader::Write(value);
        else if (key == "tm" && value.IsObject())
            layer.tm = JsonReader::Write(value);
        else if (key == "pe" && value.IsObject())
            layer.pe = JsonReader::Write(value);
    }
}

}  // namespace

BM_ConfigUtils::BM_ConfigUtils(const std::string& text, bool metadataOnly)
    : mainCompName(Unique::GenerateID()), uuid(Unique::GenerateID()) {
    // Runs in the body, once the members have their defaults: load does not reset them, so keys
    // absent from the text keep those defaults.
    valid = load(text, metadataOnly);
}

// The rows are held by unique_ptr and cannot be copied member by member, so they are rebuilt from
// the text. The two identifiers are taken over, not generated anew, so a clone answers to the same
// names.
BM_ConfigUtils::BM_ConfigUtils(const BM_ConfigUtils& other) : ConfigUtils(other) {
    mainCompName = other.mainCompName;
    uuid = other.uuid;
    // Reads in full, so the copy has rows even if the other reader was built for metadata only.
    valid = load(other.content, false);
}

BM_ConfigUtils::~BM_ConfigUtils() = default;

double BM_ConfigUtils::getDuration() {
    // "op" 150 at "fr" 30 gives 5 seconds. A missing, zero, negative or NaN rate gives 0 rather
    // than a division by it.
    return fps > 0.0 ? static_cast<double>(frameCount) / fps : 0.0;
}

int BM_ConfigUtils::getWidth() const { return clampToInt(width); }
int BM_ConfigUtils::getHeight() const { return clampToInt(height); }

bool BM_ConfigUtils::load(const std::string& text, bool metadataOnly) {
    content = text;
    JsonDocument doc;
    // Nothing but a failed parse or a misshapen container makes the load fail: an empty root
    // object is valid, with no frames and a duration of 0.
    if (!JsonReader::ParseObject(text, doc)) return false;

    for (const auto& member : doc.GetObject()) {
        const std::string key = JsonReader::Name(member);
        const JsonValue& value = member.value;
        if (key == "v") {
            JsonReader::ToString(value, version);
        } else if (key == "fr") {
            JsonReader::ToDouble(value, fps);
        } else if (key == "ip") {
            JsonReader::ToDouble(value, inPoint);
        } else if (key == "op") {
            JsonReader::ToDouble(value, outPoint);
        } else if (key == "w") {
            JsonReader::ToInt64(value, width);
        } else if (key == "h") {
            JsonReader::ToInt64(value, height);
        } else if (key == "nm") {
            JsonReader::ToString(value, name);
        } else if (metadataOnly) {
            // The row containers are passed over unexamined, so in this mode a misshapen "assets",
            // "layers" or "fonts" does not make the description invalid.
            continue;
        } else if (key == "assets") {
            // Leaving here skips the members that follow in the file and the frame count, which
            // stays 0 on a first load.
            if (!loadAssets(value)) return false;
        } else if (key == "layers") {
            if (!loadLayers(value, layers)) return false;
        } else if (key == "fonts") {
            if (!loadFonts(value)) return false;
        }
    }
    // The length is "op" frames counted from 0, whatever "ip" is. A negative "op" means no
    // frames, and a length beyond any real template is clamped rather than overflowing.
    frameCount =
        static_cast<unsigned long>(std::max<int64_t>(0, JsonReader::ClampToInt64(outPoint)));
    return true;
}

bool BM_ConfigUtils::loadAssets(const JsonValue& value) {
    if (!value.IsArray()) return false;
    for (const auto& element : value.GetArray()) {
        if (!element.IsObject()) continue;
        auto asset = std::make_unique<BMAsset>();
        for (const auto& member : element.GetObject()) {
            const std::string key = JsonReader::Name(member);
            if (key == "id")
                JsonReader::ToString(member.value, asset->id);
            else if (key == "w")
                JsonReader::ToInt32(member.value, asset->w);
            else if (key == "h")
                JsonReader::ToInt32(member.value, asset->h);
            else if (key == "u")
                JsonReader::ToString(member.value, asset->u);
            else if (key == "p")
                JsonReader::ToString(member.value, asset->p);
            else if (key == "layers" && !loadLayers(member.value, asset->layers))
                return false;
        }
        // The map is keyed by id, so an asset without one has no place in it. The check has to
        // wait until the member loop ends, as "id" may come after the other keys.
        if (asset->id.empty()) continue;
        // std::move is only a cast here; the pointer leaves asset inside the assignment, after its
        // id has been read for the key.
        assets[asset->id] = std::move(asset);  // a later asset of the same id replaces the earlier
    }
    return true;
}

std::vector<MediaAsset> BM_ConfigUtils::getMediaAssets() const {
    std::vector<MediaAsset> media;
    // The map yields ids in string order, not file order: "image_10" comes before "image_2".
    for (const auto& [id, asset] : assets) {
        // An empty "layers" list does not make a precomposition: with a file name the asset still
        // counts as media.
        if (!asset->layers.empty() || asset->p.empty()) continue;  // a precomposition
        MediaAsset entry;
        entry.id = id;
        entry.embedded = DataUri::IsDataUri(asset->p);
        // The parts are joined without a separator, so the folder must end in its own slash:
        // "images/" and "a.png" give "images/a.png". An embedded asset leaves file empty.
        if (!entry.embedded) entry.file = asset->u + asset->p;
        entry.width = asset->w;
        entry.height = asset->h;
        media.push_back(std::move(entry));
    }
    return media;
}

bool BM_ConfigUtils::loadLayers(const JsonValue& value,
                                std::vector<std::unique_ptr<BMLayer>>& out) {
    if (!value.IsArray()) return false;
    for (const auto& element : value.GetArray()) {
        if (!element.IsObject()) continue;
        auto layer = std::make_unique<BMLayer>();
        readLayer(element, *layer);
        // Collected from the parsed element while it is at hand, sparing a second parse of the
        // row's text. The list is shared by all calls, so a kind found in several layers or
        // precompositions is listed once.
        if (const JsonValue* shapes = JsonReader::GetArray(element, "shapes")) {
            BMCollectUndrawnItems(*shapes, undrawnItems);
        }
        // Rows are appended in file order and out is not cleared first.
        out.push_back(std::move(layer));
    }
    return true;
}

bool BM_ConfigUtils::loadFonts(const JsonValue& value) {
    if (!value.IsObject()) return false;
    const JsonValue* list = JsonReader::GetArray(value, "list");
    // Fonts without a list are accepted as no fonts, while a "fonts" value that is not an object
    // fails the load.
    if (!list) return true;
    for (const auto& element : list->GetArray()) {
        if (!element.IsObject()) continue;
        auto font = std::make_unique<BMFont>();
        JsonReader::GetString(element, "fPath", font->fPath);
        JsonReader::GetString(element, "fFamily", font->fFamily);
        JsonReader::GetString(element, "fStyle", font->fStyle);
        JsonReader::GetString(element, "fName", font->fName);
        JsonReader::GetString(element, "fClass", font->fClass);
        JsonReader::GetString(element, "fWeight", font->fWeight);
        JsonReader::GetDouble(element, "ascent", font->ascent);
        if (font->fName.empty()) continue;
        // The key is the font's "fName", so a later row of the same name replaces the earlier one.
        fonts[font->fName] = std::move(font);
    }
    return true;
}

}  // namespace Tolvane::Core
