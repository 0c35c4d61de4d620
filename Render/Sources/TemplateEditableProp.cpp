/*
 * Loads the description of one editable stream and tests whether its path points at a given layer.
 * Loading depends on order: the path supplies the match name and "bt" the value type, and both are
 * needed to read the default, maximum and minimum values. The group walk calls matchLayer to
 * choose the properties it collects.
 */
#include "Render/Sources/TemplateEditableProp.h"

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Import/Model/ZE2_ValueLoader.h"

namespace Tolvane::Core {

TemplateEditableProp::TemplateEditableProp() : TemplateEditableMember(false) {}

TemplateEditableProp::TemplateEditableProp(const JsonValue& json) : TemplateEditableMember(false) {
    loadFromJson(json);
}

void TemplateEditableProp::loadFromJson(const JsonValue& json) {
    TemplateEditableMember::loadFromJson(json);
    const JsonValue* content = JsonReader::GetObject(json, "c");
    if (!content) return;

    if (JsonReader::GetString(*content, "p", mStreamPath)) {
        mPathData = TemplateStreamPathData::CreateStreamPathData(mStreamPath);
    }
    JsonReader::GetBool(*content, "pf", mIs2D);
    JsonReader::GetInt32(*content, "t", mControlType);
    // The values cannot be interpreted without their type, so a missing "bt" also leaves the
    // limits and the menu unread.
    if (!JsonReader::GetInt32(*content, "bt", mType)) return;

    // Values are read with the edited stream's own match name, the last step of the path.
    std::string matchName;
    // Calling back() on an empty list is undefined, hence the check; the name stays empty when
    // there is no path or it has no steps.
    if (mPathData && !mPathData->steps().empty()) matchName = mPathData->steps().back().second;

    if (const JsonValue* value = JsonReader::Find(*content, "v")) {
        mDefaultValue = ZE2_ValueLoader::LoadStreamValue(mType, *value, matchName);
    }
    const JsonValue* attributes = JsonReader::GetObject(*content, "a");
    if (!attributes) return;
    for (const auto& member : attributes->GetObject()) {
        const std::string key = JsonReader::Name(member);
        if (key == "mx") {
            mMaxValue = ZE2_ValueLoader::LoadStreamValue(mType, member.value, matchName);
        } else if (key == "mi") {
            mMinValue = ZE2_ValueLoader::LoadStreamValue(mType, member.value, matchName);
        } else if (key == "ddc" && member.value.IsObject()) {
            for (const auto& entry : member.value.GetObject()) {
                std::string text;
                if (!JsonReader::ToString(entry.value, text)) continue;
                mMenuDictionary.emplace(JsonReader::Name(entry),
                                        text);  // the first value of a name stays
            }
        }
    }
}

bool TemplateEditableProp::matchLayer(const std::string& compName, const std::string& layerId,
                                      const std::string& keyPrefix) const {
    if (!mPathData) return false;
    // The prefix applies to the composition id only: with prefix "a/" and path composition "main",
    // compName must be "a/main", while the layer id is compared as it stands.
    return compName == keyPrefix + mPathData->compId() && layerId == mPathData->layerId();
}

}  // namespace Tolvane::Core
