// The face stickers an application puts on layers of a render context: each one a description
// ({"items": [...]}, FaceSticker.h) whose picture names are files of a folder, shown by a
// "ZE_Face_Sticker" effect on its target layers. A target is the layer of a UI key in the tree,
// or (an empty key) every layer that shows the camera: the camera-template manager's camera layers,
// whichever camera template is shown, so a sticker follows a change of camera template. The
// sources of the target layers are claimed for a face-landmark graph
// (AVSource::claimFaceLandmarks), from which the effects read the faces; the claim is dropped
// when no face sticker shows the source any more, and the graph goes once no other user (face
// reshaping) holds one.
//
// The application's thread adds and removes descriptions (under the manager's mutex); the
// render context calls update on the drawing thread before every draw, after the camera-template
// manager's check, and the effects are made, given their pictures and deleted there, under the
// draw lock (taken before the mutex). A layer that stops being a target loses its effect with
// it (the camera-template manager clears the effects of the camera layers it lets go of).
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Tolvane::Core {

class CameraTemplateManager;
class FaceSticker;
class RenderAVLayer;
class RenderManager;

class FaceStickerManager {
public:
    // Neither may be null (the render context makes its camera-template manager first).
    FaceStickerManager(RenderManager* context, CameraTemplateManager* camera);
    ~FaceStickerManager();
    FaceStickerManager(const FaceStickerManager&) = delete;
    FaceStickerManager& operator=(const FaceStickerManager&) = delete;

    // Queues a face sticker for the next frame; its id. "" with a log line for a description
    // that is not a JSON object.
    std::string add(const std::string& uiKey, const std::string& json, const std::string& folder);
    // Takes it off at the next frame; false for an id of no face sticker.
    bool remove(const std::string& id);
    // Face stickers held (queued removals not counted).
    size_t count() const;

    // Drawing thread, before each draw.
    void update();

private:
    struct Placed {
        RenderAVLayer* layer = nullptr;
        FaceSticker* effect = nullptr;
    };
    struct Record {
        std::string uiKey;
        std::string json;
        std::string folder;
        bool removed = false;
        // Whether a face-landmark library was looked for once the sticker had a layer.
        bool looked = false;
        std::vector<Placed> placed;
    };

    // The layers a record is shown on now.
    std::vector<RenderAVLayer*> targetsOf(const Record& record,
                                          const std::vector<RenderAVLayer*>& cameraLayers) const;
    // Keeps the placements still on a target (taking them all off for a removed record) and
    // places the record on targets that lack it.
    void apply(Record& record, const std::vector<RenderAVLayer*>& targets);
    FaceSticker* makeEffect(RenderAVLayer& layer, const Record& record) const;
    // Claims the landmark graphs of the sources in use and releases those no longer wanted.
    void updateDetection(std::set<std::string> wanted);

    RenderManager* mContext;
    CameraTemplateManager* mCamera;
    mutable std::mutex mMutex;
    std::map<std::string, Record> mRecords;
    // Sources whose landmark graph this manager claimed at the last update.
    std::set<std::string> mDetecting;
};

}  // namespace Tolvane::Core
