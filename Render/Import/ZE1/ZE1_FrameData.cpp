#include "Render/Import/ZE1/ZE1_FrameData.h"

#include <memory>

#include "Render/Common/JsonReader.h"
#include "Render/Foundation/Packs/FileCodec.h"
#include "Render/Foundation/Properties/KeyframeData.h"
#include "Render/Foundation/Properties/KeyframeStream.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/Import/Model/Config.h"
#include "Render/Tree/Compositions/RenderComp.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

bool ZE1_FrameData::Load(const Config* config, const std::string& name, rapidjson::Document& doc) {
    if (config == nullptr || name.empty()) return false;
    std::unique_ptr<FileCodec> file = config->loadDataFile(name);
    if (!file) return false;
    return JsonReader::Parse(file->data(), doc);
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
