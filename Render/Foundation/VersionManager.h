// Dotted version texts "major.minor[.patch[.suffix]]" and the engine's own version.
//
// Parsing reads the parts left to right and stops at the first bad one, keeping the numbers read
// so far: an empty part before a '.' (a leading dot or two dots in a row) or a non-digit among the
// first three parts makes the text invalid; a trailing '.' is ignored; the fourth part is the
// suffix and later parts are ignored. A text is valid when at least major and minor were read.
// Numbers too large for 32 bits are clamped.
#pragma once

#include <cstdint>
#include <string>

namespace Tolvane::Core {

constexpr int32_t kEngineVersionMajor = 3;
constexpr int32_t kEngineVersionMinor = 5;
constexpr int32_t kEngineVersionPatch = 0;
constexpr const char* kEngineVersionSuffix = "release";

// The engine version text, "3.5.0.release".
std::string TLVersion();

class VersionManager {
public:
    explicit VersionManager(const std::string& text);

    bool isValid() const { return mValid; }
    // Named get* because glibc's <sys/sysmacros.h> defines major() and minor() as macros.
    int32_t getMajor() const { return mMajor; }
    int32_t getMinor() const { return mMinor; }
    int32_t getPatch() const { return mPatch; }
    const std::string& getSuffix() const { return mSuffix; }
    const std::string& getText() const { return mText; }

    // 1 when this version is greater, -1 when smaller, else 0: major, then minor, then (only
    // with withPatch) patch. The suffix never counts.
    int compare(const VersionManager& other, bool withPatch) const;
    int compareWithCurrentVersion(bool withPatch) const;

    static bool isValid(const std::string& text);
    // Non-empty and every byte an ASCII digit.
    static bool isDigitString(const std::string& text);
    // The four values joined by '.'; the last '.' is written even for an empty suffix.
    static std::string createVersion(int32_t majorNumber, int32_t minorNumber, int32_t patchNumber,
                                     const std::string& suffix);
    // Compares whatever numbers the two texts yield, valid or not: an unparsable text counts as
    // 0.0.0, a partly parsable one as far as it was read.
    static int compareVersion(const std::string& a, const std::string& b, bool withPatch);

private:
    bool parse();

    bool mValid = false;
    int32_t mMajor = 0;
    int32_t mMinor = 0;
    int32_t mPatch = 0;
    std::string mSuffix;
    std::string mText;
};

}  // namespace Tolvane::Core
