/*
 * Parses the embedded catalogue text once, keeps the JSON document for the life of the manager and
 * builds a new layout model from it on request. The constructor lists the usable layouts, and both
 * the cell count and the model creation go through element(), which turns a bad index into null. A
 * failed parse leaves the list empty, so every later lookup is refused.
 */
#include "Render/Effects/SuperGrid/SuperGridLayoutManager.h"

#include <mutex>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Effects/SuperGrid/SuperGridLayoutModel.h"
#include "Render/Log/corelog/ZELog.h"

// The catalogue file, embedded by the build.
extern const char Render_Effects_SuperGrid_SuperGridLayouts_json[];

namespace Tolvane::Core {

const std::string& GetGridLayoutDefineContent() {
    static std::once_flag once;
    static std::string content;
    std::call_once(once, [] { content = Render_Effects_SuperGrid_SuperGridLayouts_json; });
    return content;
}

SuperGridLayoutManager& SuperGridLayoutManager::shared() {
    // Left undeleted on purpose of lifetime: code that still runs while the process shuts down
    // cannot meet a destroyed catalogue.
    static SuperGridLayoutManager* manager =
        new SuperGridLayoutManager(GetGridLayoutDefineContent());
    return *manager;
}

SuperGridLayoutManager::SuperGridLayoutManager(const std::string& text) {
    if (!JsonReader::ParseArray(text, mDocument)) {
        ZELogError("Collage layout catalogue: not a JSON array of layouts");
        return;
    }
    int32_t objects = 0;
    for (const JsonValue& layout : mDocument.GetArray()) {
        if (!layout.IsObject()) continue;
        auto id = layout.FindMember("id");
        if (id != layout.MemberEnd() && id->value.IsString() &&
            std::string(id->value.GetString()).find('-') != std::string::npos) {
            mLayouts.push_back({id->value.GetString(), objects});
        }
        // Counts objects that were not listed too: objects with the ids "a-1", "b" and "c-2" give
        // two entries, numbered 0 and 2.
        ++objects;
    }
}

const JsonValue* SuperGridLayoutManager::element(int index) const {
    // The pointer returned below refers into mDocument, so it is valid only as long as the
    // manager.
    if (index < 0 || index >= getGridListSize() || !mDocument.IsArray()) return nullptr;
    const auto array = mDocument.GetArray();
    if (static_cast<rapidjson::SizeType>(index) >= array.Size()) return nullptr;
    const JsonValue& layout = array[index];
    return layout.IsObject() ? &layout : nullptr;
}

int SuperGridLayoutManager::numPolygonById(int index) const {
    const JsonValue* layout = element(index);
    if (layout == nullptr) return 0;
    auto frames = layout->FindMember("frames");
    // The model makes one polygon per element of this array, so this count equals its
    // numPolygons() without building a model.
    return frames != layout->MemberEnd() && frames->value.IsArray()
               ? static_cast<int>(frames->value.Size())
               : 0;
}

std::unique_ptr<SuperGridLayoutModel> SuperGridLayoutManager::createGridLayout(
    int index, const Vec2T<float>& size) const {
    const JsonValue* layout = element(index);
    if (layout == nullptr) return nullptr;
    // Each call makes a separate model owned by the caller, so moving points in one leaves other
    // models of the same layout unchanged.
    return std::make_unique<SuperGridLayoutModel>(*layout, size, index);
}

}  // namespace Tolvane::Core
