/*
 * Parses JSON text within bounds of depth, size and memory, and reads typed values out of the
 * result. Parse lets JsonTextCheck scan the text first, and only text that fits reaches RapidJSON.
 * The lookups return pointers into the document, null when nothing matches, and the conversions
 * and keyed getters return false and leave their output alone on a mismatch. A refusal that was
 * logged stays in a thread-local until TakeLoggedRefusal collects it.
 */
#include "Render/Common/JsonReader.h"

#include <rapidjson/pointer.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <limits>
#include <new>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonTextCheck.h"
#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/Math/SaturatingCast.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

// The iterative parser keeps its nesting on a heap stack drawn from JsonAllocator, so deep text
// cannot exhaust the call stack.
constexpr unsigned kParseFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag;
// The full-precision conversion of the JSON library reads out of bounds for numbers with several
// significant digits and a magnitude near or below the smallest double; documents holding a number
// that small (JsonTextCheck finds them) are parsed with the plain conversion, which handles them
// (within a unit of the last place, irrelevant at that size).
constexpr unsigned kPlainParseFlags = rapidjson::kParseIterativeFlag;

// Text that is not JSON maps to kNone: a refusal means a limit was passed, while a syntax error
// shows only as Parse returning false.
JsonReader::Refusal refusalOf(const JsonTextCheck& check) {
    switch (check.verdict()) {
        case JsonTextCheck::Verdict::kTooDeep:
            return JsonReader::Refusal::kTooDeep;
        case JsonTextCheck::Verdict::kTooLarge:
            return JsonReader::Refusal::kTooLarge;
        case JsonTextCheck::Verdict::kFits:
        case JsonTextCheck::Verdict::kNotJson:
            break;
    }
    return JsonReader::Refusal::kNone;
}

// Parse and BoundProblem share this check, so both judge a text by the same limits.
JsonTextCheck checkBounds(const std::string& text) {
    return JsonTextCheck(text, JsonReader::kMaxJsonDepth, WorkLimits::kMaxJsonDocumentBytes);
}

// The last refusal Parse logged on this thread (TakeLoggedRefusal).
thread_local JsonReader::Refusal tLoggedRefusal = JsonReader::Refusal::kNone;

}  // namespace

// Returns true only for a complete parse. On false, doc is a fresh null document, and the refusal
// tells a passed limit or lack of memory from malformed text, which gives kNone.
bool JsonReader::Parse(const std::string& text, JsonDocument& doc, Refusal* refusal) {
    Refusal refused = Refusal::kNone;
    bool parsed = false;
    try {
        const JsonTextCheck check = checkBounds(text);
        refused = refusalOf(check);
        if (check.verdict() == JsonTextCheck::Verdict::kFits) {
            if (check.holdsRiskyNumber())
                doc.Parse<kPlainParseFlags>(text.data(), text.size());
            else
                doc.Parse<kParseFlags>(text.data(), text.size());
            parsed = !doc.HasParseError();
        }
    } catch (const std::bad_alloc&) {
        // The parser's stack or the document's pool could not grow (JsonAllocator.h); the
        // parser's stack is released as the exception leaves it.
        refused = Refusal::kOutOfMemory;
    }
    // A fresh document takes the place of one that failed, and its allocator (with whatever part
    // of the document was built) goes with the temporary.
    if (!parsed) JsonDocument().Swap(doc);
    // A caller that passes a pointer takes over the reporting: nothing is logged, and the thread's
    // last logged refusal stays as it was.
    if (refusal != nullptr)
        *refusal = refused;
    else if (refused != Refusal::kNone) {
        ZELogError("JSON text of %zu bytes refused: it %s", text.size(), Explain(refused).c_str());
        tLoggedRefusal = refused;
    }
    return parsed;
}

// Valid JSON of another kind, such as an array, also gives false, but then doc keeps the parsed
// value and the refusal is kNone.
bool JsonReader::ParseObject(const std::string& text, JsonDocument& doc, Refusal* refusal) {
    return Parse(text, doc, refusal) && doc.IsObject();
}

bool JsonReader::ParseArray(const std::string& text, JsonDocument& doc, Refusal* refusal) {
    return Parse(text, doc, refusal) && doc.IsArray();
}

std::string JsonReader::Explain(Refusal refusal) {
    switch (refusal) {
        case Refusal::kTooDeep:
            return "is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        case Refusal::kTooLarge:
            return WorkLimits::jsonDocumentProblem();
        case Refusal::kOutOfMemory:
            return "could not be parsed: out of memory";
        case Refusal::kNone:
            break;
    }
    return std::string();
}

// Reading resets the record, so a second call gives kNone until another refusal is logged. A
// successful Parse in between does not clear it.
JsonReader::Refusal JsonReader::TakeLoggedRefusal() {
    const Refusal last = tLoggedRefusal;
    tLoggedRefusal = Refusal::kNone;
    return last;
}

// Checks the bounds without parsing. The result is empty both for text that fits and for text that
// is not JSON.
std::string JsonReader::BoundProblem(const std::string& text) {
    try {
        return Explain(refusalOf(checkBounds(text)));
    } catch (const std::bad_alloc&) {
        return Explain(Refusal::kOutOfMemory);
    }
}

// Takes the first member of that name: in {"a":1,"a":2} it finds 1, where FindLast finds 2. The
// pointer holds only while the document lives and the object is not changed.
const JsonValue* JsonReader::Find(const JsonValue& value, const char* key) {
    if (!value.IsObject()) return nullptr;
    auto it = value.FindMember(key);
    return it == value.MemberEnd() ? nullptr : &it->value;
}

JsonValue* JsonReader::Find(JsonValue& value, const char* key) {
    if (!value.IsObject()) return nullptr;
    auto it = value.FindMember(key);
    return it == value.MemberEnd() ? nullptr : &it->value;
}

const JsonValue* JsonReader::FindLast(const JsonValue& value, const char* key) {
    if (!value.IsObject()) return nullptr;
    const JsonValue* last = nullptr;
    // StringRef points at key without copying it, so the name needs no allocator.
    const JsonValue name(rapidjson::StringRef(key));
    for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
        if (it->name == name) last = &it->value;
    }
    return last;
}

JsonValue* JsonReader::FindLast(JsonValue& value, const char* key) {
    // Casting const away is sound here because the caller passed a value it may change.
    return const_cast<JsonValue*>(FindLast(static_cast<const JsonValue&>(value), key));
}

// Follows a JSON Pointer such as "/layers/0/nm". A malformed pointer and a path that leads nowhere
// both give null.
const JsonValue* JsonReader::AtPointer(const JsonValue& root, const char* pointer) {
    rapidjson::GenericPointer<JsonValue, JsonAllocator> path(pointer);
    if (!path.IsValid()) return nullptr;
    return path.Get(root);
}

// Goes by how the number was parsed: 1.0 is held as a double and does not count as an integer. The
// second test admits values above the int64_t range.
bool JsonReader::IsInteger(const JsonValue& value) { return value.IsInt64() || value.IsUint64(); }

// Neither rounds nor clamps: 3.0 and 2147483648 are both refused.
bool JsonReader::ToInt32(const JsonValue& value, int32_t& out) {
    if (!value.IsInt()) return false;
    out = value.GetInt();
    return true;
}

bool JsonReader::ToInt64(const JsonValue& value, int64_t& out) {
    if (!value.IsInt64()) return false;
    out = value.GetInt64();
    return true;
}

// Accepts integers too; those beyond 2^53 may lose their lowest digits.
bool JsonReader::ToDouble(const JsonValue& value, double& out) {
    if (!value.IsNumber()) return false;
    out = value.GetDouble();
    return true;
}

bool JsonReader::ToFloat(const JsonValue& value, float& out) {
    if (!value.IsNumber()) return false;
    double number = value.GetDouble();
    // Written as a negated <= so that NaN, for which each comparison is false, is refused along
    // with values too large for a float, such as 1e39.
    if (!(std::fabs(number) <= static_cast<double>(std::numeric_limits<float>::max())))
        return false;
    out = static_cast<float>(number);
    return true;
}

bool JsonReader::ToBool(const JsonValue& value, bool& out) {
    if (!value.IsBool()) return false;
    out = value.GetBool();
    return true;
}

bool JsonReader::ToString(const JsonValue& value, std::string& out) {
    if (!value.IsString()) return false;
    // Copies by length, so a string holding an escaped null character is not cut short there.
    out.assign(value.GetString(), value.GetStringLength());
    return true;
}

// A missing key, a wrong type and a parent that is no object all give false with out unchanged, so
// a caller can set its default beforehand. The other keyed getters work the same way.
bool JsonReader::GetInt32(const JsonValue& object, const char* key, int32_t& out) {
    const JsonValue* value = Find(object, key);
    return value && ToInt32(*value, out);
}

bool JsonReader::GetInt64(const JsonValue& object, const char* key, int64_t& out) {
    const JsonValue* value = Find(object, key);
    return value && ToInt64(*value, out);
}

bool JsonReader::GetDouble(const JsonValue& object, const char* key, double& out) {
    const JsonValue* value = Find(object, key);
    return value && ToDouble(*value, out);
}

bool JsonReader::GetFloat(const JsonValue& object, const char* key, float& out) {
    const JsonValue* value = Find(object, key);
    return value && ToFloat(*value, out);
}

bool JsonReader::GetBool(const JsonValue& object, const char* key, bool& out) {
    const JsonValue* value = Find(object, key);
    return value && ToBool(*value, out);
}

bool JsonReader::GetString(const JsonValue& object, const char* key, std::string& out) {
    const JsonValue* value = Find(object, key);
    return value && ToString(*value, out);
}

const JsonValue* JsonReader::GetArray(const JsonValue& object, const char* key) {
    const JsonValue* value = Find(object, key);
    return value && value->IsArray() ? value : nullptr;
}

const JsonValue* JsonReader::GetObject(const JsonValue& object, const char* key) {
    const JsonValue* value = Find(object, key);
    return value && value->IsObject() ? value : nullptr;
}

std::string JsonReader::Name(const JsonValue::Member& member) {
    return std::string(member.name.GetString(), member.name.GetStringLength());
}

std::string JsonReader::Write(const JsonValue& value) {
    JsonStringBuffer buffer;
    JsonWriter writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

int32_t JsonReader::ClampToInt32(double value) { return SaturatingCast<int32_t>(value); }

int64_t JsonReader::ClampToInt64(double value) { return SaturatingCast<int64_t>(value); }

// Unlike ToFloat, this gives a number for whatever comes in: NaN becomes 0, and 1e39 or infinity
// becomes the largest float. The limits are tested before the cast, which is undefined for a
// finite double out of range.
float JsonReader::ClampToFloat(double value) {
    if (std::isnan(value)) return 0.0f;
    const double limit = static_cast<double>(std::numeric_limits<float>::max());
    if (value > limit) return std::numeric_limits<float>::max();
    if (value < -limit) return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

// std::round takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3. Rounding happens in
// double, before the value is narrowed.
int32_t JsonReader::RoundToInt32(double value) { return ClampToInt32(std::round(value)); }

}  // namespace Tolvane::Core
