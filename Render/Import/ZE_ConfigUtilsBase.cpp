/*
 * Reads the root members of a description into the fields that the getters answer from. loadHeader
 * settles the template type first, since the type decides which optional members count, then walks
 * the members once and hands each value to a small reader. A value that cannot be read leaves its
 * field as it was, so defaults survive bad input.
 */
#include "Render/Import/ZE_ConfigUtilsBase.h"

#include <algorithm>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"

namespace Tolvane::Core {

ZE_ConfigUtilsBase::ZE_ConfigUtilsBase() = default;
ZE_ConfigUtilsBase::ZE_ConfigUtilsBase(const ZE_ConfigUtilsBase& other) = default;
ZE_ConfigUtilsBase::~ZE_ConfigUtilsBase() = default;

// Seconds: 150 frames at 30 fps give 5. A rate of zero or below gives 0 instead of a division.
double ZE_ConfigUtilsBase::getDuration() {
    return mFps > 0.0 ? static_cast<double>(mFrameCount) / mFps : 0.0;
}

bool ZE_ConfigUtilsBase::ReadSize(const JsonValue& value, int32_t& width, int32_t& height) {
    if (!value.IsArray() || value.Size() < 2) return false;
    // Both numbers are read into locals first, so [1920, "x"] fails without changing the width
    // alone.
    int32_t w = 0;
    int32_t h = 0;
    if (!JsonReader::ToInt32(value[0], w) || !JsonReader::ToInt32(value[1], h)) return false;
    width = w;
    height = h;
    return true;
}

void ZE_ConfigUtilsBase::ReadFps(const JsonValue& value, double& fps) {
    int64_t whole = 0;
    float fraction = 0.0f;
    // The integer reading goes first because a float holds whole numbers exactly only up to
    // 16777216.
    if (JsonReader::ToInt64(value, whole))
        fps = static_cast<double>(whole);
    else if (JsonReader::ToFloat(value, fraction))
        fps = fraction;
}

unsigned long ZE_ConfigUtilsBase::FrameCountOf(int64_t frames) {
    // Clamped before the cast: -5 gives 0, where a bare cast to unsigned would wrap to a huge
    // count.
    return static_cast<unsigned long>(std::max<int64_t>(0, frames));
}

void ZE_ConfigUtilsBase::loadHeader(const JsonValue& root, int normalParts, int dynamicParts) {
    if (!root.IsObject()) return;
    // Looked up ahead of the loop, so "type" may stand anywhere in the object. A value of 0x201 is
    // kept as 0x1.
    if (JsonReader::GetInt32(root, "type", mTemplateType)) mTemplateType &= ~0x200;
    const int parts = (mTemplateType & TemplateTypeDynamic) ? dynamicParts : normalParts;
    // When a key is repeated, the last readable value wins.
    for (const auto& member : root.GetObject()) {
        const std::string key = JsonReader::Name(member);
        const JsonValue& value = member.value;
        if (key == "uuid") {
            JsonReader::ToString(value, mUuid);
        } else if (key == "mod_type") {
            JsonReader::ToInt32(value, mModuleType);
        } else if (key == "description") {
            JsonReader::ToString(value, mDescription);
        } else if (key == "fps") {
            ReadFps(value, mFps);
        } else if (key == "version") {
            JsonReader::ToString(value, mVersion);
        } else if (key == "minimal_core_version") {
            JsonReader::ToString(value, mMinCoreVersion);
        } else if (key == "ui_version") {
            JsonReader::ToString(value, mUiVersion);
        } else if (key == "settings") {
            // The object test comes first because the lookup by name needs an object.
            if (value.IsObject()) JsonReader::GetInt32(value, "attr", mAttrSettings);
        } else if (key == "duration" && (parts & kHeaderLength)) {
            int64_t frames = 0;
            if (JsonReader::ToInt64(value, frames)) mFrameCount = FrameCountOf(frames);
        } else if (key == "size" && (parts & kHeaderFrame)) {
            ReadSize(value, mWidth, mHeight);
        } else if (key == "bg" && (parts & kHeaderFrame)) {
            std::string text;
            // The colour is replaced only once a string has been read; otherwise it stays at its
            // default of four ones.
            if (JsonReader::ToString(value, text)) mBackgroundColor = ColorT<float>(text);
        } else if (key == "main" && (parts & kHeaderMainName)) {
            JsonReader::ToString(value, mMainCompName);
        }
    }
}

}  // namespace Tolvane::Core
