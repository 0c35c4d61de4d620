// Loaders of the stylize and generator family's ZE1 records: a flat array gives the defaults in
// stream order; a string names a data file whose members feed the streams of their keys.
#include "Render/Common/JsonAllocator.h"
#include "Render/Effects/Generate/SuperFrame.h"
#include "Render/Effects/Stylize/SuperGlitch.h"
#include "Render/Effects/Stylize/SuperMosaic.h"
#include "Render/Import/ZE1/ZE1_EffectLoaders.h"

namespace Tolvane::Core {

namespace {

// Fills the two glitch streams. ZE1EffectStreams has to succeed before streams is indexed, so a
// failed lookup, like an effect of another class, leaves the record unread. A named data file then
// feeds the first stream from "type" and the second from "speed".
void LoadSuperGlitch(RenderEffect* effect, const Config* config, const JsonValue& record) {
    ZE1StreamList streams;
    if (dynamic_cast<SuperGlitch*>(effect) == nullptr) return;
    if (!ZE1EffectStreams(effect, {"ZE_Super_Glitch-0001", "ZE_Super_Glitch-0002"}, streams)) {
        return;
    }
    ZE1LoadNamedDataFile(effect, config, record, streams,
                         {{"type", {streams[0]}}, {"speed", {streams[1]}}});
}

// Pairs thirteen streams with thirteen keys purely by position, so the match-name list and the
// keys array have to be changed together. Index 9, for example, ties "transition_progress" to
// ZE_Super_Mosaic-0010.
void LoadSuperMosaic(RenderEffect* effect, const Config* config, const JsonValue& record) {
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
    // The loop is bounded by streams and not by keys, so a match name added without a key would
    // read past the end of the array.
    for (size_t i = 0; i < streams.size(); ++i) named.push_back({keys[i], {streams[i]}});
    ZE1LoadNamedDataFile(effect, config, record, streams, named);
}

// Several streams can share one key here, and the keys do not follow stream order, so the mapping
// is written out by index instead of being paired in a loop.
void LoadSuperFrame(RenderEffect* effect, const Config* config, const JsonValue& record) {
    ZE1StreamList streams;
    if (dynamic_cast<SuperFrame*>(effect) == nullptr) return;
    if (!ZE1EffectStreams(effect,
                          {"ZE_Super_Frame-0001", "ZE_Super_Frame-0002", "ZE_Super_Frame-0003",
                           "ZE_Super_Frame-0005", "ZE_Super_Frame-0006", "ZE_Super_Frame-0007",
                           "ZE_Super_Frame-0008", "ZE_Super_Frame-0010", "ZE_Super_Frame-0012",
                           "ZE_Super_Frame-0013", "ZE_Super_Frame-0014", "ZE_Super_Frame-0015",
                           "ZE_Super_Frame-0017"},
                          streams)) {
        return;
    }
    using Key = ZE1NamedDataKey;
    // The indices count positions in the match-name list above, not the numbers in the names,
    // which have gaps. "margin" feeds indices 3 to 6, which are 0005 to 0008, and "c_inset" feeds
    // 8 to 11, which are 0012 to 0015. Inserting a name in the middle shifts every index after it.
    ZE1LoadNamedDataFile(effect, config, record, streams,
                         {{"frame_id", {streams[1]}, Key::kStringDefault},
                          {"content_id", {streams[2]}, Key::kStringDefault},
                          {"f_scale_t", {streams[0]}},
                          {"margin", {streams[3], streams[4], streams[5], streams[6]}},
                          {"c_scale_t", {streams[7]}},
                          {"c_inset", {streams[8], streams[9], streams[10], streams[11]}},
                          {"c_order", {streams[12]}}});
}

// These namespace-scope objects register the loaders while static objects are initialised, so no
// other code in here has to call them.
ZE1EffectLoaderRegistrar frame("ZE_Super_Frame", &LoadSuperFrame);
ZE1EffectLoaderRegistrar glitch("ZE_Super_Glitch", &LoadSuperGlitch);
ZE1EffectLoaderRegistrar mosaic("ZE_Super_Mosaic", &LoadSuperMosaic);

}  // namespace

}  // namespace Tolvane::Core
