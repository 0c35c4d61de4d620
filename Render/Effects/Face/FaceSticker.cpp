/*
 * Draws picture stickers on a face as a chain of full-picture passes. A description is parsed into
 * stickers first, and their pictures load at the first drawSelf. Before each frame prepareForFrame
 * replaces the faces if the layer has a landmark graph; drawSelf then picks the stickers to show,
 * places each on the first face and feeds the result of one pass to the next. The stickers share
 * one draw counter. unprepare drops textures and faces but keeps the descriptions, so a later draw
 * can load the pictures again.
 */
#include "Render/Effects/Face/FaceSticker.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Common/JsonReader.h"
#include "Render/Common/TemplateFileTable.h"
#include "Render/Common/TemplatePathResolver.h"
#include "Render/Effects/Common/EffectSize.h"
#include "Render/Effects/Common/EffectTarget.h"
#include "Render/Effects/Face/FaceLandmarkReader.h"
#include "Render/GPU/GLTextureUtil.h"
#include "Render/Import/Model/Config.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/SourceTextureUtil.h"
#include "Render/Tree/Layers/RenderLayer.h"

extern const char Render_Effects_Face_FaceStickerVertex_glsl[];
extern const char Render_Effects_Face_FaceStickerFragment_glsl[];
extern const char Render_Effects_Keying_KeyingCopyFragment_glsl[];

namespace Tolvane::Core {

namespace {

// A placement whose determinant is smaller than this collapses the sticker to nothing.
constexpr float kMinDeterminant = 1e-6f;

// Points lie interleaved as x, y: landmark 33 is at 66 and 67. The index is not checked here, so
// callers test it with validIndex or pass a constant.
Vec2T<float> landmark(const std::vector<float>& points, int index) {
    return Vec2T<float>(points[2 * index], points[2 * index + 1]);
}

bool validIndex(int index) { return index >= 0 && index < kFacePoints; }

}  // namespace

FaceSticker::FaceSticker(RenderLayer* layer)
    : RenderEffect(layer, kMatchName),
      mStickerPass(std::string(kMatchName) + "_shaderFirst",
                   Render_Effects_Face_FaceStickerFragment_glsl, EffectPassNaming::kA,
                   Render_Effects_Face_FaceStickerVertex_glsl),
      mCopy(std::string(kMatchName) + "_shaderFlat",
            Render_Effects_Keying_KeyingCopyFragment_glsl) {
    mStickerPass.registerProgram(mParent);
    mCopy.registerProgram(mParent);
}

// The copy starts without stickers, faces or a folder. Each object deletes the textures of its
// stickers, so two objects holding one texture id would delete it twice.
FaceSticker::FaceSticker(const FaceSticker& other)
    : RenderEffect(other), mStickerPass(other.mStickerPass), mCopy(other.mCopy) {}

FaceSticker::~FaceSticker() { clearStickers(); }

void FaceSticker::clearStickers() {
    for (const auto& sticker : mStickers) DeleteTexture(sticker->texture);
    mStickers.clear();
}

void FaceSticker::loadFromJson(const JsonValue& value, Config* config) {
    loadItems(value, config != nullptr ? config->resolver() : TemplatePathResolver(std::string()));
}

void FaceSticker::loadItems(const JsonValue& value, const std::string& folder) {
    loadItems(value, TemplatePathResolver(folder));
}

void FaceSticker::loadItems(const JsonValue& value, const TemplatePathResolver& resolver) {
    clearStickers();
    mResolver = resolver;
    const JsonValue* items = JsonReader::GetArray(value, "items");
    if (items == nullptr) return;
    for (const JsonValue& item : items->GetArray()) {
        if (!item.IsObject()) continue;
        if (mStickers.size() == kMaxStickers) {
            ZELogWarn("face sticker: items past the first %zu are ignored", kMaxStickers);
            break;
        }
        auto sticker = std::make_unique<Sticker>();
        JsonReader::GetInt32(item, "position", sticker->position);
        JsonReader::GetInt32(item, "startIndex", sticker->startIndex);
        JsonReader::GetInt32(item, "endIndex", sticker->endIndex);
        JsonReader::GetFloat(item, "offsetX", sticker->offsetX);
        JsonReader::GetFloat(item, "offsetY", sticker->offsetY);
        JsonReader::GetFloat(item, "baseScale", sticker->baseScale);
        JsonReader::GetInt32(item, "width", sticker->width);
        JsonReader::GetInt32(item, "height", sticker->height);
        JsonReader::GetInt32(item, "frames", sticker->frames);
        JsonReader::GetInt32(item, "frameDuration", sticker->frameDuration);
        JsonReader::GetInt32(item, "duration", sticker->duration);
        JsonReader::GetString(item, "name", sticker->name);
        JsonReader::GetInt32(item, "blend", sticker->blend);
        if (const JsonValue* anchors = JsonReader::GetArray(item, "centerIndexList")) {
            for (const JsonValue& anchor : anchors->GetArray()) {
                int32_t index = 0;
                if (JsonReader::ToInt32(anchor, index)) sticker->anchors.push_back(index);
            }
        }
        sticker->frames = std::clamp(sticker->frames, 0, kMaxFrames);
        // Runs after the keys are read, because it fills in anchors only where the description
        // gave none.
        applyPositionDefaults(*sticker);
        // The first picture is read at the first draw, on the drawing thread.
        mStickers.push_back(std::move(sticker));
    }
}

// Stops at the first item that lacks something, numbering from 0, so the second entry is item 1.
// loadItems does not call this: it accepts an object without a name or size, which later fails in
// loadFrame or place.
std::string FaceSticker::descriptionProblem(const JsonValue& value) {
    const JsonValue* items = JsonReader::GetArray(value, "items");
    if (items == nullptr || items->Empty()) return "the description has no \"items\" array";
    size_t index = 0;
    for (const JsonValue& item : items->GetArray()) {
        const std::string which = "item " + std::to_string(index++);
        if (!item.IsObject()) return which + " is not an object";
        std::string name;
        if (!JsonReader::GetString(item, "name", name) || name.empty())
            return which + " has no \"name\" (its picture file)";
        for (const char* side : {"width", "height"}) {
            int32_t pixels = 0;
            if (!JsonReader::GetInt32(item, side, pixels) || pixels <= 0)
                return which + " has no \"" + side + "\" above 0 (its picture's size)";
        }
    }
    return std::string();
}

// Anchors from the description win over the defaults, but ends set here replace startIndex and
// endIndex: position 1 measures 127 to 356 whatever the description says. Positions 2 and 5 set no
// ends, so the description must name two different points; one point twice gives width 0 and place
// refuses it.
void FaceSticker::applyPositionDefaults(Sticker& sticker) {
    const auto anchors = [&](std::initializer_list<int> list) {
        if (sticker.anchors.empty()) sticker.anchors.assign(list);
    };
    const auto ends = [&](int start, int end) {
        sticker.startIndex = start;
        sticker.endIndex = end;
    };
    switch (sticker.position) {
        case 1:
            anchors({4});
            ends(127, 356);
            break;
        case 2:
            anchors({9});
            break;
        case 3:
            anchors({33, 133});
            ends(33, 133);
            break;
        case 4:
            anchors({362, 263});
            ends(362, 263);
            break;
        case 5:
            anchors({4, 6});
            break;
        case 6:
            anchors({13});
            ends(57, 287);
            break;
        default:
            break;
    }
}

// Puts the picture of one frame into the sticker's texture. loaded stays true once a picture has
// loaded, while loadedFrame moves only on success, so a sequence picture that failed is asked for
// again when its frame next comes up.
bool FaceSticker::loadFrame(Sticker& sticker, int frame) {
    if (sticker.name.empty() || mResolver.folder().empty()) {
        ZELogError("face sticker error: invalid file path");
        return false;
    }
    const std::string name =
        sticker.frames == 1 ? sticker.name : TemplateFileTable::StickerFrame(sticker.name, frame);
    // Template names never leave the template folder (the resolver logs a refusal).
    const std::string path = mResolver.resolve(name);
    if (path.empty()) return false;
    ZELogTrace("face sticker picture %s", path.c_str());
    const bool loaded = UpdateImageTexture(path, sticker.texture, false);
    sticker.loaded = sticker.loaded || loaded;
    if (loaded) sticker.loadedFrame = frame;
    return loaded;
}

bool FaceSticker::addFace(const float* points, int count) {
    if (points == nullptr || count != 2 * kFacePoints) return false;
    Face face;
    face.landmarks.assign(points, points + count);
    const std::vector<float>& l = face.landmarks;
    // The eye centre takes x from points 33 and 133 and y from 145 and 159. With x of 100 and 140
    // and y of 210 and 200 it is (120, 205).
    face.leftEye = Vec2T<float>((landmark(l, 33).x + landmark(l, 133).x) / 2,
                                (landmark(l, 145).y + landmark(l, 159).y) / 2);
    face.rightEye = Vec2T<float>((landmark(l, 362).x + landmark(l, 263).x) / 2,
                                 (landmark(l, 374).y + landmark(l, 386).y) / 2);
    mFaces.push_back(std::move(face));
    return true;
}

void FaceSticker::prepareForFrame(const TimeUnit& time) {
    if (ReadLayerFaces(*this, mRead)) {
        clearFaces();
        for (const std::vector<float>& face : mRead) {
            addFace(face.data(), static_cast<int>(face.size()));
        }
    }
    RenderEffect::prepareForFrame(time);
}

// Works out the matrix from clip space back to the sticker's square. Lengths are in pixels of the
// working size, the same scale in which ReadLayerFaces gives the landmarks, so the two must stay
// in step.
bool FaceSticker::place(const Sticker& sticker, const Face& face, Placement& placement) const {
    const Vec2i size = EffectWorkingSize(*this);
    const float W = static_cast<float>(size.x);
    const float H = static_cast<float>(size.y);
    if (W <= 0 || H <= 0 || sticker.width <= 0 || sticker.height <= 0) return false;
    if (!validIndex(sticker.startIndex) || !validIndex(sticker.endIndex)) return false;
    const std::vector<float>& l = face.landmarks;
    // Roll: the turn of the line between the eyes, counter-clockwise as seen.
    const Vec2T<float> eyes(face.rightEye.x - face.leftEye.x, face.rightEye.y - face.leftEye.y);
    // The minus sign turns the y-down angle into a counter-clockwise one: a right eye 10 to the
    // right and 10 lower gives atan2 45 degrees and a roll of -45. Coinciding eye centres have no
    // direction and count as level.
    const float roll = eyes.x == 0 && eyes.y == 0 ? 0.0f : -std::atan2(eyes.y, eyes.x);
    const Vec2T<float> a = landmark(l, sticker.startIndex);
    const Vec2T<float> b = landmark(l, sticker.endIndex);
    // The distance between the end points sets the width, and the picture's proportions set the
    // height. With a distance of 200, baseScale 1, a 16 by 32 picture and W of 1000, widthPx is
    // 200, heightPx 400 and scale 0.2.
    const float widthPx = sticker.baseScale * std::hypot(b.x - a.x, b.y - a.y);
    const float heightPx = widthPx * static_cast<float>(sticker.height) / sticker.width;
    const float scale = widthPx / W;

    Vec2T<float> centre(0, 0);
    if (sticker.position == 4) {
        centre = face.rightEye;
    } else if (sticker.position == 3) {
        centre = face.leftEye;
    } else {
        if (sticker.anchors.empty()) return false;
        // The centre is the mean of the anchors, and one index out of range refuses the whole
        // sticker.
        for (int index : sticker.anchors) {
            if (!validIndex(index)) return false;
            centre.x += landmark(l, index).x / sticker.anchors.size();
            centre.y += landmark(l, index).y / sticker.anchors.size();
        }
    }
    // The offset is in units of the sticker's scale, turned with the face (y down).
    const float ox = sticker.offsetX * scale;
    const float oy = sticker.offsetY * scale;
    // Landmarks have y down, so the offset turns by -roll. At a roll of -45 degrees an offset of
    // (10, 0) becomes about (7.1, 7.1), right and down along the eye line.
    const float c = std::cos(-roll);
    const float s = std::sin(-roll);
    const Vec2T<float> anchor(centre.x + c * ox - s * oy, centre.y + s * ox + c * oy);

    // The sticker's square (-1..1) to clip space: half sizes in pixels, the roll (y up), then
    // pixels to clip units; the translation puts the centre on the anchor.
    const float hw = widthPx / 2;
    const float hh = heightPx / 2;
    const float cr = std::cos(roll);
    const float sr = std::sin(roll);
    const float m00 = cr * hw * 2 / W;
    const float m01 = -sr * hh * 2 / W;
    const float m10 = sr * hw * 2 / H;
    const float m11 = cr * hh * 2 / H;
    const float tx = 2 * anchor.x / W - 1;
    const float ty = 1 - 2 * anchor.y / H;
    // At any roll this equals widthPx * heightPx / (W * H), the sticker's size as a share of the
    // picture. The 200 by 400 sticker in 1000 by 1000 gives 0.08, and the limit of 1e-6 is one
    // square pixel there. Dividing by 0 would ruin the inverse.
    const float determinant = m00 * m11 - m01 * m10;
    if (!std::isfinite(determinant) || std::fabs(determinant) < kMinDeterminant) return false;
    const float i00 = m11 / determinant;
    const float i01 = -m01 / determinant;
    const float i10 = -m10 / determinant;
    const float i11 = m00 / determinant;
    // Two rows of three: a clip point is turned back, then shifted by the turned-back translation.
    // With m00 0.2, no roll and tx 0.5, the first row is 5, 0, -2.5, so clip x 0.7 lands on 1, the
    // right edge of the sticker's square.
    placement.inverse[0] = i00;
    placement.inverse[1] = i01;
    placement.inverse[2] = -(i00 * tx + i01 * ty);
    placement.inverse[3] = i10;
    placement.inverse[4] = i11;
    placement.inverse[5] = -(i10 * tx + i11 * ty);
    return true;
}

bool FaceSticker::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit&) {
    if (!input || mParent == nullptr) return false;
    for (const auto& owned : mStickers) {
        // Each sticker gets one first attempt. If it fails, loaded stays false and the sticker is
        // skipped until a new description is read.
        if (!owned->tried) {
            owned->tried = true;
            loadFrame(*owned, 0);
        }
    }
    // The stickers drawn this frame, with their placements; the draw counter steps once for each.
    struct Drawn {
        Sticker* sticker;
        Placement placement;
    };
    std::vector<Drawn> drawn;
    if (!mFaces.empty()) {
        const Face& face = mFaces.front();
        for (const auto& owned : mStickers) {
            Sticker& sticker = *owned;
            if (!sticker.loaded) continue;
            if (sticker.duration >= 1 && mDrawCounter > sticker.duration) continue;
            const int64_t frame = sticker.frames > 0 ? mDrawCounter % sticker.frames : 0;
            // The counter moves before the texture and placement checks, so a sticker that fails
            // those still counts, while one not loaded or past its duration does not.
            ++mDrawCounter;
            // A sequence reads the picture of its frame; any sticker reads its picture again
            // after its textures were released.
            if ((sticker.frames >= 2 && frame != sticker.loadedFrame) || sticker.loadedFrame < 0) {
                loadFrame(sticker, static_cast<int>(frame));
            }
            if (sticker.texture.id == 0) {
                ZELogTrace("face sticker texture error %s %lld", sticker.name.c_str(),
                           static_cast<long long>(frame));
                continue;
            }
            Placement placement{};
            if (!place(sticker, face, placement)) continue;
            drawn.push_back({&sticker, placement});
        }
    }
    if (drawn.empty()) {
        if (mCopy.begin(mParent, *input) == nullptr) return false;
        mCopy.draw();
        return true;
    }
    const Vec2i size = EffectScaledWorkingSize(*this);
    std::shared_ptr<GLTexture> previous = input;
    for (size_t i = 0; i < drawn.size(); ++i) {
        const Drawn& d = drawn[i];
        const auto pass = [&] {
            GLShader* shader = mStickerPass.begin(mParent, d.sticker->texture);
            if (shader == nullptr) return false;
            mStickerPass.bindTexture("previousTexture", previous->id, 1);
            shader->setUniform1f("flip_previous", previous->upsideDown ? -1.0f : 1.0f);
            shader->setUniform1i("blend_mode", d.sticker->blend);
            shader->setUniform1fv("affine", d.placement.inverse, 6);
            mStickerPass.draw();
            return true;
        };
        // The last sticker draws straight into the target bound on entry and the others into
        // temporaries: three stickers use two temporaries. Each pass samples previous, so it must
        // not write to that same texture.
        if (i + 1 == drawn.size()) return pass();
        std::shared_ptr<GLTexture> target = EffectTempTexture(mParent, size.x, size.y);
        if (!WithTempTarget(mParent, target, pass)) return false;
        previous = target;
    }
    return true;
}

void FaceSticker::unprepare() {
    mStickerPass.release();
    mCopy.release();
    clearFaces();
    // loaded stays as it was while loadedFrame goes back to -1. Together they let the next draw
    // pass the loaded check and read the picture again.
    for (const auto& sticker : mStickers) {
        DeleteTexture(sticker->texture);
        sticker->texture = GLTexture();
        sticker->loadedFrame = -1;
    }
    RenderEffect::unprepare();
}

}  // namespace Tolvane::Core
