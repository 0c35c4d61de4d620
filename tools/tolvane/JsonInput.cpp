#include "JsonInput.h"

#include <cstdlib>
#include <new>

#include "tolvane/TLLimits.h"

namespace TolvaneHost {

void* CheckedAllocator::Malloc(size_t size) {
    // RapidJSON asks for nothing with size 0 and expects null back.
    if (size == 0) return nullptr;
    void* block = std::malloc(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void* CheckedAllocator::Realloc(void* block, size_t, size_t newSize) {
    if (newSize == 0) {
        std::free(block);
        return nullptr;
    }
    void* resized = std::realloc(block, newSize);
    if (resized == nullptr) throw std::bad_alloc();
    return resized;
}

void CheckedAllocator::Free(void* block) { std::free(block); }

namespace {

const char kOutOfMemory[] = "could not be parsed: out of memory";

// Parses text into document: the reason the engine refuses it, or memory's, when it does; empty
// for a text read or not JSON (document then a null value; what it held goes).
std::string parse(const std::string& text, InputDocument& document, bool& parsed) {
    parsed = false;
    std::string problem;
    try {
        problem = TLLimits::jsonProblem(text);
        if (problem.empty()) {
            document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
            parsed = !document.HasParseError();
        }
    } catch (const std::bad_alloc&) {
        problem = kOutOfMemory;
    }
    if (!parsed) InputDocument().Swap(document);
    return problem;
}

}  // namespace

bool parseJson(const std::string& text, InputDocument& document) {
    bool parsed = false;
    parse(text, document, parsed);
    return parsed;
}

std::string recordsProblem(const std::string& text, int64_t* count) {
    InputDocument document;
    bool parsed = false;
    const std::string problem = parse(text, document, parsed);
    if (!problem.empty()) return problem;
    if (!parsed || !document.IsArray()) return "is not a JSON array";
    if (static_cast<int64_t>(document.Size()) > TLLimits::maxRecords()) {
        return "holds " + std::to_string(document.Size()) + " records (at most " +
               std::to_string(TLLimits::maxRecords()) + ")";
    }
    if (count != nullptr) *count = static_cast<int64_t>(document.Size());
    return std::string();
}

}  // namespace TolvaneHost
