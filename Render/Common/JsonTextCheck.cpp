#include "Render/Common/JsonTextCheck.h"

#include <rapidjson/document.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>

#include "Render/Common/JsonAllocator.h"

namespace Tolvane::Core {

namespace {

// RapidJSON 1.1's sizes on a 64-bit machine (see the header).
constexpr int64_t kValueBytes = 16;
static_assert(sizeof(JsonValue) == kValueBytes, "a value is 16 bytes");
static_assert(sizeof(JsonValue::Member) == 2 * kValueBytes, "a member is two values");
constexpr int64_t kInlineStringBytes = 13;
constexpr int64_t kChunkBytes = 64 * 1024;
constexpr int64_t kChunkHeaderBytes = 24;
constexpr int64_t kFirstStackBytes = 1024;

// The grammar of the document parse, with numbers handed over as their text: the conversion
// costs time and tells nothing here.
constexpr unsigned kCheckFlags =
    rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;

// A number token whose first significant digit is this far below the point (or further) trips
// the full-precision conversion.
constexpr long kRiskyMagnitude = -290;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Counts what the document parse would do for each event, and stops the parser (returning
// false) at a bound.
class JsonTextCheck::Counter : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Counter> {
public:
    Counter(unsigned maxDepth, int64_t maxBytes) : mMaxDepth(maxDepth), mMaxBytes(maxBytes) {}

    // Null and booleans (numbers come as RawNumber).
    bool Default() { return push(); }
    bool RawNumber(const char* token, rapidjson::SizeType length, bool) {
        if (!mRiskyNumber && mayBeRisky(token, length)) mRiskyNumber = RiskyNumber(token, length);
        return push();
    }
    bool String(const char*, rapidjson::SizeType length, bool) {
        if (!push()) return false;
        return length <= kInlineStringBytes || take(int64_t{length} + 1);
    }
    bool Key(const char* text, rapidjson::SizeType length, bool copy) {
        return String(text, length, copy);
    }
    bool StartObject() { return open(); }
    bool StartArray() { return open(); }
    bool EndObject(rapidjson::SizeType members) { return close(2 * int64_t{members}); }
    bool EndArray(rapidjson::SizeType elements) { return close(elements); }

    bool tooDeep() const { return mTooDeep; }
    bool tooLarge() const { return mTooLarge; }
    bool riskyNumber() const { return mRiskyNumber; }
    int64_t documentBytes() const { return mPoolBytes + mStackCapacity; }

private:
    // A number is that small only with an exponent or hundreds of zeros after the point: the rest
    // (nearly all) are passed over at once.
    static bool mayBeRisky(const char* token, size_t length) {
        if (length > static_cast<size_t>(-kRiskyMagnitude)) return true;
        for (size_t i = 0; i < length; ++i) {
            if (token[i] == 'e' || token[i] == 'E') return true;
        }
        return false;
    }

    bool open() {
        if (++mDepth > mMaxDepth) {
            mTooDeep = true;
            return false;
        }
        return push();
    }

    // The container's values leave the stack for one block of the pool (taken while they are
    // still on the stack).
    bool close(int64_t values) {
        --mDepth;
        if (values > 0 && !take(values * kValueBytes)) return false;
        mStackBytes -= values * kValueBytes;
        return true;
    }

    // A value onto the document's stack.
    bool push() {
        mStackBytes += kValueBytes;
        if (mStackBytes > mStackCapacity) {
            int64_t capacity =
                mStackCapacity == 0 ? kFirstStackBytes : mStackCapacity + (mStackCapacity + 1) / 2;
            mStackCapacity = std::max(capacity, mStackBytes);
        }
        return within();
    }

    // A block of the pool.
    bool take(int64_t bytes) {
        bytes = (bytes + 7) & ~int64_t{7};
        if (bytes > mChunkLeft) {
            const int64_t capacity = std::max(kChunkBytes, bytes);
            mPoolBytes += kChunkHeaderBytes + capacity;
            mChunkLeft = capacity;
        }
        mChunkLeft -= bytes;
        return within();
    }

    bool within() {
        if (documentBytes() <= mMaxBytes) return true;
        mTooLarge = true;
        return false;
    }

    const unsigned mMaxDepth;
    const int64_t mMaxBytes;
    unsigned mDepth = 0;
    int64_t mStackBytes = 0;
    int64_t mStackCapacity = 0;
    int64_t mPoolBytes = 0;
    int64_t mChunkLeft = 0;
    bool mTooDeep = false;
    bool mTooLarge = false;
    bool mRiskyNumber = false;
};

JsonTextCheck::JsonTextCheck(const std::string& text, unsigned maxDepth, int64_t maxBytes) {
    Counter counter(maxDepth, maxBytes);
    rapidjson::MemoryStream bytes(text.data(), text.size());
    rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(bytes);
    JsonTextReader reader;
    const rapidjson::ParseResult parsed = reader.Parse<kCheckFlags>(stream, counter);
    if (parsed)
        mVerdict = Verdict::kFits;
    else if (counter.tooLarge())
        mVerdict = Verdict::kTooLarge;
    else if (counter.tooDeep())
        mVerdict = Verdict::kTooDeep;
    else
        mVerdict = Verdict::kNotJson;
    mDocumentBytes = counter.documentBytes();
    mRiskyNumber = counter.riskyNumber();
}

bool JsonTextCheck::RiskyNumber(const char* token, size_t length) {
    size_t i = 0;
    if (i < length && token[i] == '-') ++i;
    bool seenNonZero = false;
    long integerDigits = 0;
    while (i < length && isDigit(token[i])) {
        if (token[i] != '0' || seenNonZero) {
            seenNonZero = true;
            ++integerDigits;
        }
        ++i;
    }
    // Decimal exponent of the first significant digit, before the 'e' part.
    long magnitude = integerDigits - 1;
    long leadingZeros = 0;  // zeros after the point before the first significant digit
    if (i < length && token[i] == '.') {
        ++i;
        while (i < length && isDigit(token[i])) {
            if (token[i] != '0' || seenNonZero) {
                if (!seenNonZero) magnitude = -leadingZeros - 1;
                seenNonZero = true;
            } else {
                ++leadingZeros;
            }
            ++i;
        }
    }
    long exponent = 0;
    if (i < length && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < length && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
        while (i < length && isDigit(token[i])) {
            if (exponent < 100000) exponent = exponent * 10 + (token[i] - '0');
            ++i;
        }
        if (negative) exponent = -exponent;
    }
    // A zero written with many zeros after the point trips the conversion the same way.
    if (!seenNonZero) magnitude = -leadingZeros - 1;
    return magnitude + exponent < kRiskyMagnitude;
}

}  // namespace Tolvane::Core
