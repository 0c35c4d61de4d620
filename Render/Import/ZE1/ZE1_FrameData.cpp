#include "Render/Import/ZE1/ZE1_FrameData.h"

#include <memory>
#include <string>

#include "Render/Common/JsonAllocator.h"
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

bool ZE1_FrameData::Load(const Config* config, const std::string& name, JsonDocument& doc) {
    if (config == nullptr || name.empty()) return false;
    std::unique_ptr<FileCodec> file = config->loadDataFile(name);
    if (!file) return false;
    // A file refused for its size, or whose document would take more memory than the engine
    // gives one (or more than is left), refuses the template; one that cannot be read, is nested
    // too deep or is not JSON leaves out what it animates, named in a warning.
    if (file->tooLarge()) return false;
    JsonReader::Refusal refusal = JsonReader::Refusal::kNone;
    if (JsonReader::Parse(file->data(), doc, &refusal)) return true;
    if (refusal == JsonReader::Refusal::kTooLarge || refusal == JsonReader::Refusal::kOutOfMemory) {
        config->refuseDataFile(name, JsonReader::Explain(refusal));
        return false;
    }
    std::string problem =
        file->size() == 0 ? "is empty or cannot be read" : JsonReader::Explain(refusal);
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
