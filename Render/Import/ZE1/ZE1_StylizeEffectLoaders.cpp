// Loaders of the stylize family's ZE1 records: a flat array gives the defaults in stream order;
// a string names a data file whose members feed the streams of their keys.
#include "Render/Effects/Stylize/SuperGlitch.h"
#include "Render/Effects/Stylize/SuperMosaic.h"
#include "Render/Import/ZE1/ZE1_EffectLoaders.h"

namespace Tolvane::Core {

namespace {

void LoadSuperGlitch(RenderEffect* effect, const Config* config, const rapidjson::Value& record) {
    ZE1StreamList streams;
    if (dynamic_cast<SuperGlitch*>(effect) == nullptr) return;
    if (!ZE1EffectStreams(effect, {"ZE_Super_Glitch-0001", "ZE_Super_Glitch-0002"}, streams)) {
        return;
    }
    ZE1LoadNamedDataFile(effect, config, record, streams,
                         {{"type", {streams[0]}}, {"speed", {streams[1]}}});
}

void LoadSuperMosaic(RenderEffect* effect, const Config* config, const rapidjson::Value& record) {
    ZE1StreamList streams;
    if (dynamic_cast<SuperMosaic*>(effect) == nullptr) return;
    if (!ZE1EffectStreams(effect,
                          {"ZE_Super_Mosaic-0001", "ZE_Super_Mosaic-0002", "ZE_Super_Mosaic-0003",
                           "ZE_Super_Mosaic-0004", "ZE_Super_Mosaic-0005", "ZE_Super_Mosaic-0006",
                           "ZE_Super_Mosaic-0007", "ZE_Super_Mosaic-0008", "ZE_Super_Mosaic-0009",
                           "ZE_Super_Mosaic-0010", "ZE_Super_Mosaic-1010", "ZE_Super_Mosaic-0012",
                           "ZE_Super_Mosaic-0015"},
                          streams)) {
        return;
    }
    const char* keys[] = {"shape_type",      "size",
                          "ratio",           "size_random",
                          "size_level",      "size_random_seed",
                          "dissolve",        "dissolve_random_seed",
                          "transition_type", "transition_progress",
                          "feather",         "direction",
                          "use_alpha"};
    std::vector<ZE1NamedDataKey> named;
    for (size_t i = 0; i < streams.size(); ++i) named.push_back({keys[i], {streams[i]}});
    ZE1LoadNamedDataFile(effect, config, record, streams, named);
}

ZE1EffectLoaderRegistrar glitch("ZE_Super_Glitch", &LoadSuperGlitch);
ZE1EffectLoaderRegistrar mosaic("ZE_Super_Mosaic", &LoadSuperMosaic);

}  // namespace

}  // namespace Tolvane::Core
