// The overrides an application or a replacement description applies to a text layer: text,
// font, colours, stroke, size, adapt and truncate modes and line spacing. Each setter raises its
// bit in changedFlags, and only flagged overrides replace the template's values; a raised bit
// stays raised until reset(). A plain value record.
#pragma once

#include <cstdint>
#include <string>

#include "Render/Foundation/Math/ColorT.h"

namespace Tolvane::Core {

class UserTextData {
public:
    enum ChangedFlag : uint32_t {
        kContentChanged = 0x1,
        kFontFileChanged = 0x2,
        kFillColorChanged = 0x4,
        kStrokeColorChanged = 0x8,
        kFontSizeChanged = 0x10,
        kStrokeWidthChanged = 0x20,
        kStrokeStyleChanged = 0x40,
        kAdaptChanged = 0x80,
        kFontFamilyChanged = 0x100,
        kTruncateChanged = 0x200,
        kStandardLineSpaceChanged = 0x400,
        kLineSpaceChanged = 0x800,
    };

    UserTextData() = default;

    // Stores the text with "\r\n" and lone "\r" turned into "\n".
    void setContent(const std::string& content);
    void setFontFile(const std::string& path);
    void setFontFamily(const std::string& family);
    void setFillColor(const ColorT<float>& color);
    void setStrokeColor(const ColorT<float>& color);
    void setStrokeWidth(float width);
    void setStrokeOverFill(bool over);
    void setFontSize(int size);
    void setAdapt(int adapt);
    void setTruncate(int truncate);
    void setUseStandardLineSpace(bool use);
    void setLineSpace(float space);

    bool contentChanged() const { return has(kContentChanged); }
    bool fontFileChanged() const { return has(kFontFileChanged); }
    bool fillColorChanged() const { return has(kFillColorChanged); }
    bool strokeColorChanged() const { return has(kStrokeColorChanged); }
    bool fontSizeChanged() const { return has(kFontSizeChanged); }
    bool strokeWidthChanged() const { return has(kStrokeWidthChanged); }
    bool strokeStyleChanged() const { return has(kStrokeStyleChanged); }
    bool adaptChanged() const { return has(kAdaptChanged); }
    bool fontFamilyChanged() const { return has(kFontFamilyChanged); }
    bool truncateChanged() const { return has(kTruncateChanged); }
    bool standardLineSpaceChanged() const { return has(kStandardLineSpaceChanged); }
    bool lineSpaceChanged() const { return has(kLineSpaceChanged); }

    const std::string& getContent() const { return mContent; }
    const std::string& getFontFile() const { return mFontFile; }
    const std::string& getFontFamily() const { return mFontFamily; }
    ColorT<float> getFillColor() const { return mFillColor; }
    const ColorT<float>& getStrokeColor() const { return mStrokeColor; }
    int getFontSize() const { return mFontSize; }
    float getStrokeWidth() const { return mStrokeWidth; }
    bool strokeOverFill() const { return mStrokeOverFill; }
    int adapt() const { return mAdapt; }
    int truncate() const { return mTruncate; }
    bool useStandardLineSpace() const { return mUseStandardLineSpace; }
    float lineSpace() const { return mLineSpace; }
    uint32_t changedFlags() const { return mChangedFlags; }

    // Compares flags, text, font size, font file, both colours (ColorT::equal), stroke width
    // (within 1e-6), stroke order, adapt mode and font family. Truncation and line spacing do not
    // take part.
    bool operator==(const UserTextData& other) const;
    bool operator!=(const UserTextData& other) const { return !(*this == other); }

    // Clears every flag; the colours become unset (-1 in every channel).
    void reset();

private:
    bool has(uint32_t flag) const { return (mChangedFlags & flag) != 0; }

    std::string mContent;
    std::string mFontFile;
    std::string mFontFamily;
    ColorT<float> mFillColor{0, 0, 0, 0};
    ColorT<float> mStrokeColor{0, 0, 0, 0};
    float mStrokeWidth = 0;
    bool mStrokeOverFill = false;
    int32_t mFontSize = 0;
    int32_t mAdapt = -1;
    int32_t mTruncate = 1;
    bool mUseStandardLineSpace = false;
    float mLineSpace = 0;
    uint32_t mChangedFlags = 0;
};

}  // namespace Tolvane::Core
