// "ZE_Face_Sticker": image stickers, single pictures or numbered sequences, drawn onto the first
// face of the layer's picture, placed, sized and turned by that face's landmarks (468-point
// layout). An application makes it on a layer and hands it its description with loadFromJson
// (from any thread that may change the tree: the pictures are read at the first draw):
//   {"items": [{"name": "hat.png", "position": 1, "centerIndexList": [..], "startIndex": 127,
//               "endIndex": 356, "offsetX": 0, "offsetY": 0, "baseScale": 1, "width": 16,
//               "height": 16, "frames": 1, "frameDuration": 1, "duration": 1, "blend": 0}]}
// A key of another JSON type is ignored. "name" is a file of the template folder, resolved by the
// template path rules (a name that would leave the folder loads nothing); a sequence of "frames"
// pictures numbers the file name (hat0.png, hat1.png...). The position picks default anchors and
// the landmarks whose distance sets the width (1 nose tip, cheek to cheek; 3 and 4 an eye; ...).
//
// Each sticker is one full-picture pass over the previous result; its picture is sampled through
// the inverse of its placement. The sticker turns with the roll of the face, taken from the line
// between the eye centres. A draw counter shared by all stickers steps each sequence on and ends
// stickers after "duration" draws (0: no end). A sticker that cannot be drawn (not loaded, past
// its duration, width 0, a placement that collapses) passes the previous picture through. Faces
// come from the landmark graph of the layer's source; on a layer without one, the faces given
// with addFace are drawn. Drawing thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/TemplatePathResolver.h"
#include "Render/Effects/Common/EffectPass.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/GPU/GLTexture.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class FaceSticker : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Face_Sticker";
    // Items read from a description at most; further items are ignored with a log line.
    static constexpr size_t kMaxStickers = 16;
    // Pictures of a sequence at most.
    static constexpr int kMaxFrames = 10000;

    explicit FaceSticker(RenderLayer* layer);
    FaceSticker(const FaceSticker& other);
    ~FaceSticker() override;

    void loadFromJson(const JsonValue& value, Config* config) override;
    // The same with the template folder given.
    void loadItems(const JsonValue& value, const std::string& folder);
    // The same with the resolver of the folder's names.
    void loadItems(const JsonValue& value, const TemplatePathResolver& resolver);
    // Why a description's stickers cannot show, for the one who wrote it: no "items" array, or
    // the first item that is not an object or lacks a key it needs ("name", and "width" and
    // "height" above 0); empty when every item has what it needs.
    static std::string descriptionProblem(const JsonValue& value);
    // A face of exactly 936 values (x, y per landmark in layer pixels); false otherwise.
    bool addFace(const float* points, int count);
    void clearFaces() { mFaces.clear(); }
    void clearStickers();
    size_t stickerCount() const { return mStickers.size(); }

    bool hasAnimation() override { return true; }
    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

    struct Sticker {
        int position = 1;
        std::vector<int> anchors;
        int startIndex = 0;
        int endIndex = 0;
        float offsetX = 0;
        float offsetY = 0;
        float baseScale = 1;
        int width = 0;
        int height = 0;
        int frames = 1;
        int frameDuration = 1;
        int duration = 1;
        // The name as the description gives it; resolved against mFolder when loaded.
        std::string name;
        int blend = 0;
        // The first picture was asked for (at the first draw after the description was read).
        bool tried = false;
        bool loaded = false;
        int loadedFrame = -1;
        GLTexture texture;
    };

private:
    struct Face {
        std::vector<float> landmarks;
        Vec2T<float> leftEye;
        Vec2T<float> rightEye;
    };
    // Where a sticker lands: the inverse placement, clip space to the sticker's square.
    struct Placement {
        float inverse[6];
    };

    static void applyPositionDefaults(Sticker& sticker);
    bool loadFrame(Sticker& sticker, int frame);
    bool place(const Sticker& sticker, const Face& face, Placement& placement) const;

    std::vector<Face> mFaces;
    std::vector<std::unique_ptr<Sticker>> mStickers;
    // The pictures' names are resolved by it; a template's records what it gives out.
    TemplatePathResolver mResolver{std::string()};
    int64_t mDrawCounter = 0;
    std::vector<std::vector<float>> mRead;
    EffectPass mStickerPass;
    EffectPass mCopy;
};

}  // namespace Tolvane::Core
