// One editable stream of a ZE2 template: which stream (its stream path), what control the
// application shows, the value type and the default, minimum, maximum and menu entries.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Sources/TemplateEditableMember.h"
#include "Render/Sources/TemplateStreamPathData.h"

namespace Tolvane::Core {

class PropertyValue;

class TemplateEditableProp final : public TemplateEditableMember {
public:
    TemplateEditableProp();
    // Reads the member fields, then the property's "c" part.
    explicit TemplateEditableProp(const JsonValue& json);

    // Reads the "c" object: "p" (stream path), "pf" (2D), "t" (control), "bt" (value type) and,
    // only when "bt" is an integer, "v" (default) and "a" ("mx", "mi", "ddc").
    void loadFromJson(const JsonValue& json) override;

    // True when compName equals keyPrefix followed by the path's composition id and layerId
    // equals the path's layer id; false without a parsed path.
    bool matchLayer(const std::string& compName, const std::string& layerId,
                    const std::string& keyPrefix) const;

    int32_t controlType() const { return mControlType; }
    bool is2D() const { return mIs2D; }
    const std::string& streamPath() const { return mStreamPath; }
    const std::shared_ptr<TemplateStreamPathData>& pathData() const { return mPathData; }
    int32_t type() const { return mType; }
    const std::shared_ptr<PropertyValue>& maxValue() const { return mMaxValue; }
    const std::shared_ptr<PropertyValue>& minValue() const { return mMinValue; }
    const std::shared_ptr<PropertyValue>& defaultValue() const { return mDefaultValue; }
    const std::map<std::string, std::string>& menuDictionary() const { return mMenuDictionary; }

private:
    int32_t mControlType = 0;
    bool mIs2D = false;
    std::string mStreamPath;
    std::shared_ptr<TemplateStreamPathData> mPathData;
    int32_t mType = 0;
    std::shared_ptr<PropertyValue> mMaxValue;
    std::shared_ptr<PropertyValue> mMinValue;
    std::shared_ptr<PropertyValue> mDefaultValue;
    std::map<std::string, std::string> mMenuDictionary;
};

}  // namespace Tolvane::Core
