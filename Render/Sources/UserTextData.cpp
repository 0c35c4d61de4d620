/*
 * Holds the overrides for a text layer and records in a bit mask which of them were set. Each
 * setter stores its value and ORs its own bit into mChangedFlags, even when the value equals the
 * stored one, so an override set to a default can be told from one that was not set.
 */
#include "Render/Sources/UserTextData.h"

#include <cmath>

#include "Render/Foundation/StringUtil.h"

namespace Tolvane::Core {

void UserTextData::setContent(const std::string& content) {
    // Equality sees the converted text, so "a\r\nb" and "a\nb" compare equal.
    mContent = StringUtil::formatNewLine(content);
    mChangedFlags |= kContentChanged;
}

void UserTextData::setFontFile(const std::string& path) {
    mFontFile = path;
    mChangedFlags |= kFontFileChanged;
}

void UserTextData::setFontFamily(const std::string& family) {
    mFontFamily = family;
    mChangedFlags |= kFontFamilyChanged;
}

void UserTextData::setFillColor(const ColorT<float>& color) {
    mFillColor = color;
    mChangedFlags |= kFillColorChanged;
}

void UserTextData::setStrokeColor(const ColorT<float>& color) {
    mStrokeColor = color;
    mChangedFlags |= kStrokeColorChanged;
}

void UserTextData::setStrokeWidth(float width) {
    mStrokeWidth = width;
    mChangedFlags |= kStrokeWidthChanged;
}

void UserTextData::setStrokeOverFill(bool over) {
    mStrokeOverFill = over;
    mChangedFlags |= kStrokeStyleChanged;
}

void UserTextData::setFontSize(int size) {
    mFontSize = size;
    mChangedFlags |= kFontSizeChanged;
}

void UserTextData::setAdapt(int adapt) {
    mAdapt = adapt;
    mChangedFlags |= kAdaptChanged;
}

void UserTextData::setTruncate(int truncate) {
    mTruncate = truncate;
    mChangedFlags |= kTruncateChanged;
}

void UserTextData::setUseStandardLineSpace(bool use) {
    mUseStandardLineSpace = use;
    mChangedFlags |= kStandardLineSpaceChanged;
}

void UserTextData::setLineSpace(float space) {
    mLineSpace = space;
    mChangedFlags |= kLineSpaceChanged;
}

// Because the flags count, a record whose font size was set to 0 differs from a new one, though
// both hold 0. A NaN stroke width makes a record unequal even to itself.
bool UserTextData::operator==(const UserTextData& other) const {
    return mChangedFlags == other.mChangedFlags && mContent == other.mContent &&
           mFontSize == other.mFontSize && mFontFile == other.mFontFile &&
           mFillColor.equal(other.mFillColor) && mStrokeColor.equal(other.mStrokeColor) &&
           std::fabs(mStrokeWidth - other.mStrokeWidth) <= 1e-6f &&
           mStrokeOverFill == other.mStrokeOverFill && mAdapt == other.mAdapt &&
           mFontFamily == other.mFontFamily;
}

void UserTextData::reset() {
    *this = UserTextData();
    // Must come after the assignment, which brings back the all-zero colours of a new record.
    mFillColor.set(-1, -1, -1, -1);
    mStrokeColor.set(-1, -1, -1, -1);
}

}  // namespace Tolvane::Core
