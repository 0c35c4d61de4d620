// The parsed form of a stream path: the text by which templates, the engine and the application
// address one keyframe stream of one layer, "compId:layerId$$index:matchName$$index:matchName".
// Without steps the same text is a layer key.
//
// The composition id is written without the template's key prefix ("3&"); whoever resolves a
// path puts the current template's prefix in front again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tolvane::Core {

class TemplateStreamPathData {
public:
    using Step =
        std::pair<int32_t, std::string>;  // index in its group (0 for named groups), match name

    // Parses a stream path or a layer key; empty when the text has no head of exactly two
    // ":"-separated parts (or a part made only of separators).
    static std::shared_ptr<TemplateStreamPathData> CreateStreamPathData(const std::string& text);

    // The path written back: compId ":" layerId, then "$$" index ":" name per step.
    std::string generateStreamPath() const;
    // The composition id read as a base-10 number (leading blanks and a sign allowed); 0 when it
    // does not start with a number.
    int64_t getCompIdNumber() const;

    const std::string& layerId() const { return mLayerId; }
    const std::string& compId() const { return mCompId; }
    const std::vector<Step>& steps() const { return mSteps; }

private:
    TemplateStreamPathData() = default;

    std::string mLayerId;
    std::string mCompId;
    std::vector<Step> mSteps;
};

}  // namespace Tolvane::Core
