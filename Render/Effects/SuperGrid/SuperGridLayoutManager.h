// The built-in collage layout catalogue (SuperGridLayouts.json, compiled into the library): a
// process-wide singleton that parses the text once and makes layout models from it. Layout
// index i is the i-th layout object of the catalogue; the collage effect's Layouts value for it
// is i + 2. After construction the catalogue is only read, so any thread may use it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Math/Vec2T.h"

namespace Tolvane::Core {

class SuperGridLayoutModel;

// The catalogue's JSON text, built once on the first call (safe against concurrent first calls).
const std::string& GetGridLayoutDefineContent();

class SuperGridLayoutManager {
public:
    struct LayoutID {
        std::string id;
        // The number of object elements before it in the catalogue.
        int32_t index = 0;
    };

    // Created on first use, never destroyed.
    static SuperGridLayoutManager& shared();

    // Parses a catalogue text: a JSON array of layout objects; only objects whose string "id"
    // holds a hyphen are listed. Bad text gives an empty list, with a log line.
    explicit SuperGridLayoutManager(const std::string& text);
    SuperGridLayoutManager(const SuperGridLayoutManager&) = delete;
    SuperGridLayoutManager& operator=(const SuperGridLayoutManager&) = delete;

    int getGridListSize() const { return static_cast<int>(mLayouts.size()); }
    const std::vector<LayoutID>& layouts() const { return mLayouts; }
    // The number of cells of the layout at index; 0 outside the catalogue.
    int numPolygonById(int index) const;
    // A model of the layout at index for the size; null outside the catalogue.
    std::unique_ptr<SuperGridLayoutModel> createGridLayout(int index,
                                                           const Vec2T<float>& size) const;

private:
    const JsonValue* element(int index) const;

    JsonDocument mDocument;
    std::vector<LayoutID> mLayouts;
};

}  // namespace Tolvane::Core
