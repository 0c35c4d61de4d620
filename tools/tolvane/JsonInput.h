// The host's one reader of JSON: the texts a user gives (replacement descriptions, records
// files) and the engine's answers. It parses iteratively, so a text nested 200000 deep cannot
// exhaust the stack, and refuses what the engine would refuse: nesting deeper than
// TLLimits::maxJsonDepth(), and lists of more than TLLimits::maxRecords() records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

namespace TolvaneHost {

// Parses text into document. False when it is not one complete JSON value or is nested deeper
// than the engine reads; document is then a null value.
bool parseJson(const std::string& text, rapidjson::Document& document);

// Why text cannot be handed on as a list of records: empty when it is a JSON array within the
// depth and holding at most TLLimits::maxRecords() elements; else the reason, to follow the
// name of the file ("is not a JSON array", "is nested deeper than 512 levels", "holds 20000
// records (at most 10000)"). count, when given, takes the number of records of a list that passes.
std::string recordsProblem(const std::string& text, int64_t* count = nullptr);

// Calls visit(std::string_view) with every string value under root (member names aside), walked
// with an explicit stack, so a deep document cannot exhaust the call stack.
template <typename Visit>
void forEachString(const rapidjson::Value& root, Visit&& visit) {
    std::vector<const rapidjson::Value*> pending{&root};
    while (!pending.empty()) {
        const rapidjson::Value* value = pending.back();
        pending.pop_back();
        if (value->IsArray()) {
            for (const auto& element : value->GetArray()) pending.push_back(&element);
        } else if (value->IsObject()) {
            for (const auto& member : value->GetObject()) pending.push_back(&member.value);
        } else if (value->IsString()) {
            visit(std::string_view(value->GetString(), value->GetStringLength()));
        }
    }
}

}  // namespace TolvaneHost
