#include "Render/Import/Bodymovin/BMUndrawnItems.h"

#include <algorithm>
#include <utility>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"

namespace Tolvane::Core {

namespace {
// Deepest nesting of groups walked; the builder reads no deeper than JSON nesting allows.
constexpr int kMaxGroupDepth = 256;
}  // namespace

const char* BMUndrawnItemKind(const std::string& type) {
    if (type == "tm") return "trim paths";
    if (type == "mm") return "merge paths";
    if (type == "rp") return "repeaters";
    if (type == "rd") return "rounded corners";
    return nullptr;
}

void BMCollectUndrawnItems(const JsonValue& items, std::vector<std::string>& kinds) {
    // Walked with a list of pending item lists: a deeply nested file cannot exhaust the stack.
    std::vector<std::pair<const JsonValue*, int>> pending{{&items, 0}};
    while (!pending.empty()) {
        const auto [list, depth] = pending.back();
        pending.pop_back();
        if (!list->IsArray() || depth > kMaxGroupDepth) continue;
        for (const JsonValue& item : list->GetArray()) {
            std::string type;
            if (!item.IsObject() || !JsonReader::GetString(item, "ty", type)) continue;
            bool hidden = false;
            JsonReader::GetBool(item, "hd", hidden);
            if (const char* kind = BMUndrawnItemKind(type)) {
                if (hidden) continue;
                if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
                    kinds.emplace_back(kind);
                }
            } else if (type == "gr") {
                if (const JsonValue* nested = JsonReader::GetArray(item, "it")) {
                    pending.emplace_back(nested, depth + 1);
                }
            }
        }
    }
}

}  // namespace Tolvane::Core
