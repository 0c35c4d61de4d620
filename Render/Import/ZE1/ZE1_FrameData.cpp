#include "Render/Import/ZE1/ZE1_FrameData.h"

#include <memory>
#include <string>

#include "Render/Common/JsonReader.h"
#include "Render/Foundation/Packs/FileCodec.h"
#include "Render/Foundation/Properties/KeyframeData.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Import/Model/Config.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

bool ZE1_FrameData::Load(const Config* config, const std::string& name, rapidjson::Document& doc) {
    if (config == nullptr || name.empty()) return false;
    std::unique_ptr<FileCodec> file = config->loadDataFile(name);
    if (!file) return false;
    // A file refused for its size refuses the template; one that cannot be read or parsed
    // leaves out what it animates, named in a warning.
    if (file->tooLarge()) return false;
    if (JsonReader::Parse(file->data(), doc)) return true;
    std::string problem =
        file->size() == 0 ? "is empty or cannot be read" : JsonReader::DepthProblem(file->data());
    if (problem.empty()) problem = "is not JSON text";
    ZELogWarn("Data file %s %s; what it animates is left out", config->dataFile(name).c_str(),
              problem.c_str());
    return false;
}

double ZE1_FrameData::ParentFrameRate(const RenderLayer* layer) {
    if (layer == nullptr || layer->parentComp() == nullptr) return 0.0;
    return layer->parentComp()->frameRate();
}

int64_t ZE1_FrameData::FrameMs(const RenderLayer* layer, int64_t frame, double fps) {
    const TimeUnit time(frame, fps);
    if (layer == nullptr) return time.millSeconds();
    return layer->parentTimeToLocalTime(time).millSeconds();
}

int ZE1_FrameData::Interpolation(const Config* config, const KeyframeStream* stream) {
    const bool hold =
        (stream != nullptr && stream->holdOnly()) || (config != nullptr && config->holdKeyframes());
    return hold ? kInterpolatorHold : kInterpolatorLinear;
}

}  // namespace Tolvane::Core
