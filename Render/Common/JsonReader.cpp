#include "Render/Common/JsonReader.h"

#include <rapidjson/pointer.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "Render/Foundation/Math/SaturatingCast.h"

namespace Tolvane::Core {

namespace {

constexpr unsigned kParseFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag;
// The full-precision conversion of the JSON library reads out of bounds for numbers with several
// significant digits and a magnitude near or below the smallest double; documents holding a number
// that small are parsed with the plain conversion, which handles them (within a unit of the last
// place, irrelevant at that size).
constexpr unsigned kPlainParseFlags = rapidjson::kParseIterativeFlag;
constexpr long kRiskyMagnitude = -290;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True when the number token starting at text[i] (a '-' or a digit) is one the full-precision
// conversion mishandles. i is moved past the token.
bool riskyNumberAt(const std::string& text, size_t& i) {
    const size_t end = text.size();
    if (i < end && text[i] == '-') ++i;
    long magnitude = 0;  // decimal exponent of the first significant digit, before the 'e' part
    bool seenNonZero = false;
    long integerDigits = 0;
    while (i < end && isDigit(text[i])) {
        if (text[i] != '0' || seenNonZero) {
            seenNonZero = true;
            ++integerDigits;
        }
        ++i;
    }
    magnitude = integerDigits - 1;
    long leadingZeros = 0;  // zeros after the point before the first significant digit
    if (i < end && text[i] == '.') {
        ++i;
        while (i < end && isDigit(text[i])) {
            if (text[i] != '0' || seenNonZero) {
                if (!seenNonZero) magnitude = -leadingZeros - 1;
                seenNonZero = true;
            } else {
                ++leadingZeros;
            }
            ++i;
        }
    }
    long exponent = 0;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        while (i < end && isDigit(text[i])) {
            if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (negative) exponent = -exponent;
    }
    // A zero written with many zeros after the point trips the conversion the same way.
    if (!seenNonZero) magnitude = -leadingZeros - 1;
    return magnitude + exponent < kRiskyMagnitude;
}

// Scans the number tokens outside strings for one the full-precision conversion mishandles.
bool holdsRiskyNumber(const std::string& text) {
    size_t i = 0;
    const size_t end = text.size();
    while (i < end) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < end && text[i] != '"'; ++i) {
                if (text[i] == '\\') ++i;
            }
            ++i;
        } else if (c == '-' || isDigit(c)) {
            if (riskyNumberAt(text, i)) return true;
        } else {
            ++i;
        }
    }
    return false;
}

// Depth of the deepest array or object, walked with an explicit stack so that the check itself
// cannot overflow the call stack. Stops as soon as the limit is passed.
bool withinDepth(const rapidjson::Value& root, unsigned limit) {
    std::vector<std::pair<const rapidjson::Value*, unsigned>> pending;
    pending.emplace_back(&root, 1);
    while (!pending.empty()) {
        auto [value, depth] = pending.back();
        pending.pop_back();
        if (value->IsArray()) {
            if (depth > limit) return false;
            for (const auto& element : value->GetArray()) {
                if (element.IsArray() || element.IsObject())
                    pending.emplace_back(&element, depth + 1);
            }
        } else if (value->IsObject()) {
            if (depth > limit) return false;
            for (const auto& member : value->GetObject()) {
                const rapidjson::Value& child = member.value;
                if (child.IsArray() || child.IsObject()) pending.emplace_back(&child, depth + 1);
            }
        }
    }
    return true;
}

}  // namespace

namespace {

enum class Parsed { kJson, kNotJson, kTooDeep };

Parsed parseWithin(const std::string& text, rapidjson::Document& doc, unsigned limit) {
    if (holdsRiskyNumber(text))
        doc.Parse<kPlainParseFlags>(text.data(), text.size());
    else
        doc.Parse<kParseFlags>(text.data(), text.size());
    Parsed result = Parsed::kJson;
    if (doc.HasParseError())
        result = Parsed::kNotJson;
    else if (!withinDepth(doc, limit))
        result = Parsed::kTooDeep;
    if (result != Parsed::kJson) doc.SetNull();
    return result;
}

}  // namespace

bool JsonReader::Parse(const std::string& text, rapidjson::Document& doc) {
    return parseWithin(text, doc, kMaxJsonDepth) == Parsed::kJson;
}

std::string JsonReader::DepthProblem(const std::string& text) {
    rapidjson::Document doc;
    if (parseWithin(text, doc, kMaxJsonDepth) != Parsed::kTooDeep) return std::string();
    return "is nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
}

bool JsonReader::ParseObject(const std::string& text, rapidjson::Document& doc) {
    return Parse(text, doc) && doc.IsObject();
}

bool JsonReader::ParseArray(const std::string& text, rapidjson::Document& doc) {
    return Parse(text, doc) && doc.IsArray();
}

const rapidjson::Value* JsonReader::Find(const rapidjson::Value& value, const char* key) {
    if (!value.IsObject()) return nullptr;
    auto it = value.FindMember(key);
    return it == value.MemberEnd() ? nullptr : &it->value;
}

rapidjson::Value* JsonReader::Find(rapidjson::Value& value, const char* key) {
    if (!value.IsObject()) return nullptr;
    auto it = value.FindMember(key);
    return it == value.MemberEnd() ? nullptr : &it->value;
}

const rapidjson::Value* JsonReader::FindLast(const rapidjson::Value& value, const char* key) {
    if (!value.IsObject()) return nullptr;
    const rapidjson::Value* last = nullptr;
    const rapidjson::Value name(rapidjson::StringRef(key));
    for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
        if (it->name == name) last = &it->value;
    }
    return last;
}

rapidjson::Value* JsonReader::FindLast(rapidjson::Value& value, const char* key) {
    return const_cast<rapidjson::Value*>(
        FindLast(static_cast<const rapidjson::Value&>(value), key));
}

const rapidjson::Value* JsonReader::AtPointer(const rapidjson::Value& root, const char* pointer) {
    rapidjson::Pointer path(pointer);
    if (!path.IsValid()) return nullptr;
    return path.Get(root);
}

bool JsonReader::IsInteger(const rapidjson::Value& value) {
    return value.IsInt64() || value.IsUint64();
}

bool JsonReader::ToInt32(const rapidjson::Value& value, int32_t& out) {
    if (!value.IsInt()) return false;
    out = value.GetInt();
    return true;
}

bool JsonReader::ToInt64(const rapidjson::Value& value, int64_t& out) {
    if (!value.IsInt64()) return false;
    out = value.GetInt64();
    return true;
}

bool JsonReader::ToDouble(const rapidjson::Value& value, double& out) {
    if (!value.IsNumber()) return false;
    out = value.GetDouble();
    return true;
}

bool JsonReader::ToFloat(const rapidjson::Value& value, float& out) {
    if (!value.IsNumber()) return false;
    double number = value.GetDouble();
    if (!(std::fabs(number) <= static_cast<double>(std::numeric_limits<float>::max())))
        return false;
    out = static_cast<float>(number);
    return true;
}

bool JsonReader::ToBool(const rapidjson::Value& value, bool& out) {
    if (!value.IsBool()) return false;
    out = value.GetBool();
    return true;
}

bool JsonReader::ToString(const rapidjson::Value& value, std::string& out) {
    if (!value.IsString()) return false;
    out.assign(value.GetString(), value.GetStringLength());
    return true;
}

bool JsonReader::GetInt32(const rapidjson::Value& object, const char* key, int32_t& out) {
    const rapidjson::Value* value = Find(object, key);
    return value && ToInt32(*value, out);
}

bool JsonReader::GetInt64(const rapidjson::Value& object, const char* key, int64_t& out) {
    const rapidjson::Value* value = Find(object, key);
    return value && ToInt64(*value, out);
}

bool JsonReader::GetDouble(const rapidjson::Value& object, const char* key, double& out) {
    const rapidjson::Value* value = Find(object, key);
    return value && ToDouble(*value, out);
}

bool JsonReader::GetFloat(const rapidjson::Value& object, const char* key, float& out) {
    const rapidjson::Value* value = Find(object, key);
    return value && ToFloat(*value, out);
}

bool JsonReader::GetBool(const rapidjson::Value& object, const char* key, bool& out) {
    const rapidjson::Value* value = Find(object, key);
    return value && ToBool(*value, out);
}

bool JsonReader::GetString(const rapidjson::Value& object, const char* key, std::string& out) {
    const rapidjson::Value* value = Find(object, key);
    return value && ToString(*value, out);
}

const rapidjson::Value* JsonReader::GetArray(const rapidjson::Value& object, const char* key) {
    const rapidjson::Value* value = Find(object, key);
    return value && value->IsArray() ? value : nullptr;
}

const rapidjson::Value* JsonReader::GetObject(const rapidjson::Value& object, const char* key) {
    const rapidjson::Value* value = Find(object, key);
    return value && value->IsObject() ? value : nullptr;
}

std::string JsonReader::Name(const rapidjson::Value::Member& member) {
    return std::string(member.name.GetString(), member.name.GetStringLength());
}

std::string JsonReader::Write(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

int32_t JsonReader::ClampToInt32(double value) { return SaturatingCast<int32_t>(value); }

int64_t JsonReader::ClampToInt64(double value) { return SaturatingCast<int64_t>(value); }

float JsonReader::ClampToFloat(double value) {
    if (std::isnan(value)) return 0.0f;
    const double limit = static_cast<double>(std::numeric_limits<float>::max());
    if (value > limit) return std::numeric_limits<float>::max();
    if (value < -limit) return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

int32_t JsonReader::RoundToInt32(double value) { return ClampToInt32(std::round(value)); }

}  // namespace Tolvane::Core
