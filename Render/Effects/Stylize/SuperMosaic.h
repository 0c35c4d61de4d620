// "ZE_Super_Mosaic": the picture as a mosaic of square or triangle cells, each the colour of the
// picture at its sample point. Cells are Size layer pixels high and Ratio times as wide; a share
// of the largest cells (Size x 2^Size Level) is cut into cells of up to five larger sizes chosen
// at random; cells dissolve at random; a transition hides the cells along a sweeping line or as
// a growing or shrinking disc, with a hard or (Feather above 0) ragged edge. Hidden cells show
// transparency, or with Use Alpha 0 the untouched picture.
//
// The program of each (shape, transition, feathered) key is generated and kept by the effect's
// own MosaicShaderManager; it outlives unprepare and goes with the effect. A program that does
// not build makes the effect return false with one log line. A cell side that converts below one
// pixel is drawn one pixel wide, with one log line; Size Level is held to 0..kMaxSizeLevel.
//
// Drawing thread only.
#pragma once

#include <memory>

#include "Render/Effects/Common/EffectCanvas.h"
#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Stylize/MosaicShaderManager.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class GLShader;

// Sets the start point (the corner the sweep leaves) and the two corners whose distances from a
// line in the sweep direction add up to the sweep's length, for a sweep at angle degrees over a
// canvas of size. An angle that is not a number sets neither.
void CalculateLineTransitionCorner(GLShader* shader, float angle, const Vec2i& size,
                                   const char* startName, const char* cornerName);

class SuperMosaic : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Super_Mosaic";
    // Doublings from the normal cell to the largest: 2^20 cells exceed any texture, so larger
    // levels draw the same picture.
    static constexpr int kMaxSizeLevel = 20;

    enum Parameter {
        kShapeType,
        kSize,
        kRatio,
        kSizeRandom,
        kSizeLevel,
        kSizeRandomSeed,
        kDissolve,
        kDissolveRandomSeed,
        kTransitionType,
        kTransitionProgress,
        kFeather,
        kDirection,
        kUseAlpha,
    };
    static const ParameterTable<SuperMosaic>& Parameters();

    explicit SuperMosaic(RenderLayer* layer);
    SuperMosaic(const SuperMosaic& other);
    ~SuperMosaic() override;

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;

    const MosaicRenderParam& programKey() const { return mKey; }
    const MosaicShaderManager& programs() const { return mPrograms; }

private:
    EffectPass mPass;
    MosaicShaderManager mPrograms;
    MosaicRenderParam mKey;
    EffectValueLog mSizeLog;

    int32_t mShapeType = 1;
    int32_t mSize = 10;
    float mRatio = 1.0f;
    float mSizeRandom = 0.0f;
    int32_t mSizeLevel = 1;
    int32_t mSizeRandomSeed = 0;
    float mDissolve = 0.0f;
    int32_t mDissolveRandomSeed = 0;
    int32_t mTransitionType = 1;
    float mTransitionProgress = 0.0f;
    int32_t mFeather = 0;
    float mDirection = 0.0f;
    int32_t mUseAlpha = 1;
};

}  // namespace Tolvane::Core
