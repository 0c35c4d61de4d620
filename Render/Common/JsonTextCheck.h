// One pass over a JSON text through RapidJSON's event parser, building no document, that tells
// what parsing the text into a document would meet: whether it is JSON at all, how deep it
// nests, how much memory the document would hold at its peak, and whether it holds a number the
// full-precision conversion mishandles. The pass stops at the first fault and as soon as a bound
// is passed, so a text of hundreds of megabytes is refused in about a second, before any document
// is built.
//
// The memory is counted block for block as RapidJSON 1.1 takes it for a document on a 64-bit
// machine. Every value is 16 bytes, a member's name one more value. While an array or object is
// open its values wait on the document's stack, which starts at 1 KiB and grows by half its
// capacity at a time; when it closes they are copied into one block of the document's pool. A
// string longer than 13 bytes takes its length plus one, rounded up to 8, from the pool (a
// shorter one lives in its value). The pool takes 64 KiB chunks with 24 bytes of header each: a
// block that does not fit the rest of the current chunk starts a new one, one larger than 64 KiB
// gets a chunk of its own. Pool and stack only grow while a text is parsed, so their sum at the
// end is the peak: one array of n numbers holds about 32 n bytes (16 n on the stack, 16 n in the
// pool). The text itself and what malloc keeps around each block come on top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Tolvane::Core {

class JsonTextCheck {
public:
    enum class Verdict {
        kFits,      // JSON within both bounds
        kNotJson,   // not one complete JSON value
        kTooDeep,   // arrays and objects nested deeper than maxDepth
        kTooLarge,  // its document would hold more than maxBytes
    };

    // Reads text. Its parser's stack holds the longest string or number of the text, and throws
    // std::bad_alloc when even that cannot be had.
    JsonTextCheck(const std::string& text, unsigned maxDepth, int64_t maxBytes);

    Verdict verdict() const { return mVerdict; }
    // The bytes of the document's pool and stack as far as the pass went: for a text that fits,
    // the most its document holds while it is parsed (and, but for the stack, after).
    int64_t documentBytes() const { return mDocumentBytes; }
    // True when a number of the text (as far as the pass went) is one the full-precision
    // conversion of RapidJSON reads out of bounds.
    bool holdsRiskyNumber() const { return mRiskyNumber; }

    // True for a number token (as JSON writes one) that the full-precision conversion mishandles:
    // one of several significant digits whose magnitude is near or below the smallest double, or a
    // zero written with that many zeros after the point.
    static bool RiskyNumber(const char* token, size_t length);

private:
    class Counter;

    Verdict mVerdict = Verdict::kNotJson;
    int64_t mDocumentBytes = 0;
    bool mRiskyNumber = false;
};

}  // namespace Tolvane::Core
