// The host's one reader of JSON: the texts a user gives (replacement descriptions, records
// files) and the engine's answers. The engine checks each text first (TLLimits::jsonProblem): one
// nested deeper than it reads or whose document would take more memory than it gives one is
// refused before anything is built. The document is then parsed iteratively, so a text nested
// 200000 deep cannot exhaust the stack, into memory whose failure refuses the text instead of
// ending the process. Lists of more than TLLimits::maxRecords() records are refused as the
// engine would refuse them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>

namespace TolvaneHost {

// The allocator of the documents the host parses. RapidJSON's own allocator hands a null block
// on to the parser, which writes through it; this one throws std::bad_alloc instead, and the
// parse turns that into a refusal.
class CheckedAllocator {
public:
    static const bool kNeedFree = true;
    void* Malloc(size_t size);
    void* Realloc(void* block, size_t oldSize, size_t newSize);
    static void Free(void* block);
};

using InputDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>, rapidjson::MemoryPoolAllocator<CheckedAllocator>,
                               CheckedAllocator>;
using InputValue = InputDocument::ValueType;

// Parses text into document. False when it is not one complete JSON value, the engine refuses
// it for a bound or memory ran out while it was parsed; document is then a null value.
bool parseJson(const std::string& text, InputDocument& document);

// Why text cannot be handed on as a list of records: empty when it is a JSON array within the
// engine's bounds and holding at most TLLimits::maxRecords() elements; else the reason, to
// follow the name of the file ("is not a JSON array", "is nested deeper than 512 levels", "holds
// 20000 records (at most 10000)", "could not be parsed: out of memory"). count, when given,
// takes the number of records of a list that passes.
std::string recordsProblem(const std::string& text, int64_t* count = nullptr);

// Calls visit(std::string_view) with every string value under root (member names aside), walked
// with an explicit stack, so a deep document cannot exhaust the call stack.
template <typename Visit>
void forEachString(const InputValue& root, Visit&& visit) {
    std::vector<const InputValue*> pending{&root};
    while (!pending.empty()) {
        const InputValue* value = pending.back();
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
