#include "JsonInput.h"

#include <utility>
#include <vector>

#include "tolvane/TLLimits.h"

namespace TolvaneHost {

namespace {

// Depth of the deepest array or object, walked with an explicit stack; false past the limit.
bool withinDepth(const rapidjson::Value& root, unsigned limit) {
    std::vector<std::pair<const rapidjson::Value*, unsigned>> pending{{&root, 1u}};
    while (!pending.empty()) {
        auto [value, depth] = pending.back();
        pending.pop_back();
        if (!value->IsArray() && !value->IsObject()) continue;
        if (depth > limit) return false;
        if (value->IsArray()) {
            for (const auto& element : value->GetArray()) pending.emplace_back(&element, depth + 1);
        } else {
            for (const auto& member : value->GetObject())
                pending.emplace_back(&member.value, depth + 1);
        }
    }
    return true;
}

enum class Parsed { kJson, kNotJson, kTooDeep };

Parsed parse(const std::string& text, rapidjson::Document& document) {
    document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
    Parsed result = Parsed::kJson;
    if (document.HasParseError()) {
        result = Parsed::kNotJson;
    } else if (!withinDepth(document, TLLimits::maxJsonDepth())) {
        result = Parsed::kTooDeep;
    }
    if (result != Parsed::kJson) document.SetNull();
    return result;
}

}  // namespace

bool parseJson(const std::string& text, rapidjson::Document& document) {
    return parse(text, document) == Parsed::kJson;
}

std::string recordsProblem(const std::string& text, int64_t* count) {
    rapidjson::Document document;
    const Parsed parsed = parse(text, document);
    if (parsed == Parsed::kTooDeep) {
        return "is nested deeper than " + std::to_string(TLLimits::maxJsonDepth()) + " levels";
    }
    if (parsed == Parsed::kNotJson || !document.IsArray()) return "is not a JSON array";
    if (static_cast<int64_t>(document.Size()) > TLLimits::maxRecords()) {
        return "holds " + std::to_string(document.Size()) + " records (at most " +
               std::to_string(TLLimits::maxRecords()) + ")";
    }
    if (count != nullptr) *count = static_cast<int64_t>(document.Size());
    return std::string();
}

}  // namespace TolvaneHost
