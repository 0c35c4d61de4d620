// TLCatchEditable: inspects and edits a bound template while it is previewed or exported. It
// lists the editable properties and the replaceable sources with their transform streams, reads
// and changes keyframe streams by stream path ("compId:layerId$$index:matchName..."), hit-tests
// the picture, reports layers and switches them on and off, and gives a layer's matrices.
//
// Times are milliseconds of the layer's stream time; values are TLValue in the form of
// TLStreamData. Every call takes the render manager's draw lock around its engine work, so it
// never lands in the middle of a frame; do not call it from inside drawing. A null manager makes
// every call refuse (NO, nullopt, empty) with a log line. The object does not keep the render
// manager alive: it is valid while its template stays bound.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tolvane/TLCatchLayerProperty.h"
#include "tolvane/TLEditableMember.h"
#include "tolvane/TLStreamData.h"
#include "tolvane/TLValue.h"

namespace Tolvane::Core {
class RenderManager;
}  // namespace Tolvane::Core

// The transform streams of the layers that show one replaceable source.
struct TLReplaceableStream {
    std::string sourcePath;
    std::string sourceJsonString;
    std::vector<std::string> streamPaths;
};

// The eased progress between the two keyframes around a time, with their values.
struct TLInterpolateRatio {
    float ratio = 0;
    TLValue a;
    TLValue b;
};

class TLCatchEditable {
public:
    explicit TLCatchEditable(Tolvane::Core::RenderManager* manager) : mManager(manager) {}

    // Top-level members of the template's editable-property tree, in order.
    std::vector<std::shared_ptr<TLEditableMember>> getEditablePropertys();
    // One entry per replaceable source that some layer shows (scale, position and rotation
    // stream paths of those layers).
    std::vector<TLReplaceableStream> getReplaceStreams();
    // Scale, position and rotation stream paths of the first layer with the UI key.
    std::vector<std::string> getStreamsOfLayerWithUIKey(const std::string& uiKey);

    std::optional<TLStreamData> getStreamDataWithPath(const std::string& path);
    // The writing calls refuse (false, the stream unchanged) a value that does not fit the
    // stream's type, and a path that names no keyframe stream.
    bool setStreamDefaulValue(const TLValue& value, const std::string& path);
    // Offsets every keyframe's value by the value.
    bool setKeyframesDifference(const std::string& path, const TLValue& value);
    // options: 0 hold, 1 linear, 2 to 31 the easing curves; a key at that time is replaced.
    bool addKeyframe(const std::string& path, int64_t time, const TLValue& value, unsigned options);
    // A Bezier key with these temporal handles.
    bool addKeyframe(const std::string& path, int64_t time, const TLValue& value,
                     const TLPoint& inTangent, const TLPoint& outTangent);
    // Changes the value of the key at the time; false when there is none.
    bool setKeyframe(const std::string& path, int64_t time, const TLValue& value);
    std::optional<TLInterpolateRatio> keyframeInterpolateRatio(const std::string& path,
                                                               int64_t time);
    void removeKeyframe(const std::string& path, int64_t time);
    void clearKeyFrames(const std::string& path);

    // Layer key to the editable stream paths of each layer under the main-composition point.
    std::map<std::string, std::vector<std::string>> searchStreamPathForHitPoint(float x, float y);
    // The layers under the point, bottom to top (nested hits after the layer showing them).
    std::vector<TLCatchLayerProperty> hitPointAVLayer(float x, float y);
    std::vector<TLCatchLayerProperty> getCurrentAVLayerProperty();
    std::optional<TLCatchLayerProperty> getLayerProperty(const std::string& key);
    bool setLayerEnabled(const std::string& key, bool enabled);
    // On success streamPaths is emptied and filled; on failure it is left untouched.
    bool getLayerEditableStream(const std::string& key, std::vector<std::string>& streamPaths);
    // On success rect receives the layer rectangle and matrices (emptied first) one record per
    // level, the layer's own first; on failure neither is touched.
    bool getLayerMatrices(const std::string& key, const std::string& layerPath,
                          std::vector<TLCatchLayerMatrix>& matrices, TLRect& rect);

private:
    bool usable(const char* call) const;

    Tolvane::Core::RenderManager* mManager;
};
