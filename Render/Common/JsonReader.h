// Defensive, typed reading of JSON that comes from downloaded templates.
//
// Every JSON text the engine reads is parsed through `JsonReader::Parse`. It first reads the text
// once without building anything (JsonTextCheck) and refuses a text nested deeper than
// kMaxJsonDepth, so that later recursive walks (writing a value back as text, reading nested
// compositions) stay within a bounded depth, and a text whose document would hold more than
// WorkLimits::kMaxJsonDocumentBytes; only then does it build the document, with RapidJSON's
// iterative parser (no recursion on the call stack whatever the input). Memory that runs out
// while the document is built refuses the text too (its allocator throws, JsonAllocator.h): a
// text never ends the process.
//
// The typed getters never read a value of another type: a member that is missing or of the wrong
// type (or a number that does not fit the target) leaves the output unchanged and answers false,
// so the caller's default stays. "Integer" means a JSON number written without fraction or
// exponent; "number" accepts integers and floating values alike.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>
#include <string>

#include "Render/Common/JsonAllocator.h"

namespace Tolvane::Core {

class JsonReader {
public:
    // Deepest nesting of arrays and objects a description may have. Real templates stay below
    // 40; the limit bounds every recursive walk over a parsed document.
    static constexpr unsigned kMaxJsonDepth = 512;

    // Why Parse refused a text that may be JSON.
    enum class Refusal {
        kNone,         // the text was read, or is not JSON
        kTooDeep,      // nested deeper than kMaxJsonDepth
        kTooLarge,     // its document would hold more than WorkLimits::kMaxJsonDocumentBytes
        kOutOfMemory,  // memory ran out while its document was built
    };

    // Parses text (which may contain NUL characters) into doc. False when the text is not one
    // complete JSON value or Parse refuses it (see Refusal); doc is then a null value, and what it
    // held is released. refusal, when given, takes the reason (kNone for a text read or not
    // JSON), and logging a refusal is then the caller's: without it, Parse logs one itself.
    static bool Parse(const std::string& text, JsonDocument& doc, Refusal* refusal = nullptr);
    // Parse, and in addition the root must be an object.
    static bool ParseObject(const std::string& text, JsonDocument& doc, Refusal* refusal = nullptr);
    // Parse, and in addition the root must be an array.
    static bool ParseArray(const std::string& text, JsonDocument& doc, Refusal* refusal = nullptr);
    // The reason, to follow the name of the file: "is nested deeper than 512 levels", "would take
    // more than 512 MiB of memory once parsed", "could not be parsed: out of memory"; empty for
    // kNone.
    static std::string Explain(Refusal refusal);
    // Why Parse refuses text for a bound, as Explain says it; empty when the text is within both
    // or is not JSON. Reads the text once without building its document: a caller checks a large
    // text with it before handing it to readers that parse it again and again.
    static std::string BoundProblem(const std::string& text);
    // The last refusal Parse logged itself (called without `refusal`) on the calling thread
    // since the previous call, which forgets it; kNone when there was none. A caller that hands
    // a text to readers that parse it (or parts of it) again learns this way why they failed.
    static Refusal TakeLoggedRefusal();

    // The member's value, or null when value is not an object or has no such member.
    static const JsonValue* Find(const JsonValue& value, const char* key);
    static JsonValue* Find(JsonValue& value, const char* key);
    // The value of the last member with that name (of a key given twice, the later one wins),
    // or null when value is not an object or has no such member.
    static const JsonValue* FindLast(const JsonValue& value, const char* key);
    static JsonValue* FindLast(JsonValue& value, const char* key);
    // The value a JSON pointer ("/segments/0/layers/0/source") leads to from root, or null.
    static const JsonValue* AtPointer(const JsonValue& root, const char* pointer);

    // Conversions of one value. False (output unchanged) on a type mismatch or when the number
    // does not fit the target type.
    static bool ToInt32(const JsonValue& value, int32_t& out);
    static bool ToInt64(const JsonValue& value, int64_t& out);
    static bool ToDouble(const JsonValue& value, double& out);
    // A number within the finite range of a float, converted to float precision.
    static bool ToFloat(const JsonValue& value, float& out);
    static bool ToBool(const JsonValue& value, bool& out);
    static bool ToString(const JsonValue& value, std::string& out);
    static bool IsInteger(const JsonValue& value);

    // Member forms of the conversions above.
    static bool GetInt32(const JsonValue& object, const char* key, int32_t& out);
    static bool GetInt64(const JsonValue& object, const char* key, int64_t& out);
    static bool GetDouble(const JsonValue& object, const char* key, double& out);
    static bool GetFloat(const JsonValue& object, const char* key, float& out);
    static bool GetBool(const JsonValue& object, const char* key, bool& out);
    static bool GetString(const JsonValue& object, const char* key, std::string& out);
    // The member when it is an array / an object, else null.
    static const JsonValue* GetArray(const JsonValue& object, const char* key);
    static const JsonValue* GetObject(const JsonValue& object, const char* key);

    // The member name of an object member as a string (may contain NUL characters).
    static std::string Name(const JsonValue::Member& member);

    // The value written back as compact JSON text (no whitespace, members in document order).
    static std::string Write(const JsonValue& value);

    // Safe narrowing of numbers read from a description: NaN gives 0, values beyond the target's
    // range are clamped to it.
    static int32_t ClampToInt32(double value);
    static int64_t ClampToInt64(double value);
    static float ClampToFloat(double value);
    // Nearest integer with halves away from zero, then clamped to the int32 range.
    static int32_t RoundToInt32(double value);
};

}  // namespace Tolvane::Core
