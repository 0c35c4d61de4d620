/*
 * Turns a dotted text into numbers once, in the constructor, and answers later questions from the
 * stored members. Comparisons work on those numbers without looking at validity, and the static
 * helpers build temporary objects to take the same path. The engine's own version goes through
 * text as well: it is composed, then parsed back before being compared.
 */
#include "Render/Foundation/VersionManager.h"

#include <limits>

namespace Tolvane::Core {

namespace {

// Expects digits only; parse checks that first. The test after each digit keeps v at or below
// 2147483647 before the next multiplication, so the 64-bit value cannot overflow however long the
// text is: "3000000000" gives 2147483647.
int32_t toClampedInt(const std::string& digits) {
    int64_t v = 0;
    for (char ch : digits) {
        v = v * 10 + (ch - '0');
        if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(v);
}

int compareNumbers(int32_t a, int32_t b) { return a > b ? 1 : (a < b ? -1 : 0); }

}  // namespace

std::string TLVersion() {
    return VersionManager::createVersion(kEngineVersionMajor, kEngineVersionMinor,
                                         kEngineVersionPatch, kEngineVersionSuffix);
}

VersionManager::VersionManager(const std::string& text) : mText(text) { mValid = parse(); }

bool VersionManager::parse() {
    int32_t* numbers[] = {&mMajor, &mMinor, &mPatch};
    int index = 0;
    size_t start = 0;
    while (true) {
        const size_t dot = mText.find('.', start);
        const bool followedByDot = dot != std::string::npos;
        const std::string part =
            mText.substr(start, followedByDot ? dot - start : std::string::npos);
        if (part.empty()) {
            if (followedByDot) return false;  // leading dot or two dots in a row
        } else if (index < 3) {
            if (!isDigitString(part)) return false;
            *numbers[index] = toClampedInt(part);
            ++index;
        } else if (index == 3) {
            mSuffix = part;
            // At 4, later non-empty parts match no branch and are skipped, yet an empty part
            // before a dot still fails the parse.
            ++index;
        }
        // A trailing dot arrives here with an empty last part: "3.5." has read two numbers, so
        // index stays 2 and the text is valid.
        if (!followedByDot) break;
        start = dot + 1;
    }
    return index >= 2;
}

int VersionManager::compare(const VersionManager& other, bool withPatch) const {
    if (int c = compareNumbers(mMajor, other.mMajor)) return c;
    if (int c = compareNumbers(mMinor, other.mMinor)) return c;
    if (withPatch) return compareNumbers(mPatch, other.mPatch);
    return 0;
}

int VersionManager::compareWithCurrentVersion(bool withPatch) const {
    return compare(VersionManager(TLVersion()), withPatch);
}

bool VersionManager::isValid(const std::string& text) { return VersionManager(text).isValid(); }

bool VersionManager::isDigitString(const std::string& text) {
    if (text.empty()) return false;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
    }
    return true;
}

std::string VersionManager::createVersion(int32_t majorNumber, int32_t minorNumber,
                                          int32_t patchNumber, const std::string& suffix) {
    return std::to_string(majorNumber) + '.' + std::to_string(minorNumber) + '.' +
           std::to_string(patchNumber) + '.' + suffix;
}

int VersionManager::compareVersion(const std::string& a, const std::string& b, bool withPatch) {
    return VersionManager(a).compare(VersionManager(b), withPatch);
}

}  // namespace Tolvane::Core
