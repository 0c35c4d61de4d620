// "ZE_Displacement_Map": moves the pixels of the layer by an amount read per pixel from a grey
// map: random grey cells of its own (Map Type 1) or a channel of another layer's picture (Map
// Type 2). The amount turns, translates and scales the sampling position about a centre, adds
// alpha, and splits red from blue (chromatic aberration). One pass; the program of each map type
// is its own, so a Map Type that changes between frames switches programs.
//
// Menus out of range are clamped (Map Channel, Edge Type, with one log line); a Map Type other
// than 1 and 2 draws nothing (the input passes on). Drawing thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Common/EffectWarning.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class DisplacementMap : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Displacement_Map";
    enum MapType { kMapPattern = 0, kMapLayer = 1 };
    enum Parameter {
        kMapType,
        kColumns,
        kRows,
        kOffsetX,
        kOffsetY,
        kPatternRotation,
        kBlur,
        kPositionRandomX,
        kPositionRandomY,
        kPositionRandomSeed,
        kColorRandomSeed,
        kMapLayerId,
        kMapChannel,
        kGamma,
        kInvertMap,
        kShowMap,
        kReflectDisplacement,
        kTranslateX,
        kTranslateY,
        kCenterX,
        kCenterY,
        kScaleX,
        kScaleY,
        kRotation,
        kDisplaceAlpha,
        kEdgeType,
        kChromaticAberration,
    };
    static const ParameterTable<DisplacementMap>& Parameters();

    explicit DisplacementMap(RenderLayer* layer);
    DisplacementMap(const DisplacementMap& other);

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;
    void generateSourceTime(const TimeUnit& time,
                            std::map<std::string, std::vector<double>>& sourceTimes,
                            std::set<std::string>& visited) override;

private:
    int32_t mMapType = kMapPattern;
    int32_t mColumns = 30;
    int32_t mRows = 30;
    float mOffsetX = 0.0f;
    float mOffsetY = 0.0f;
    float mPatternRotation = 0.0f;
    float mBlur = 0.0f;
    float mPositionRandomX = 0.0f;
    float mPositionRandomY = 0.0f;
    int32_t mPositionRandomSeed = 0;
    int32_t mColorRandomSeed = 0;
    std::string mMapLayer;
    int32_t mMapChannel = 0;
    float mGamma = 1.0f;
    bool mInvertMap = false;
    bool mShowMap = false;
    bool mReflect = true;
    float mTranslateX = 0.0f;
    float mTranslateY = 0.0f;
    float mCenterX = 0.0f;
    float mCenterY = 0.0f;
    float mScaleX = 1.0f;
    float mScaleY = 1.0f;
    float mRotation = 0.0f;
    float mDisplaceAlpha = 0.0f;
    int32_t mEdgeType = 0;
    float mChromaticAberration = 0.0f;
    EffectPass mPatternPass;
    EffectPass mLayerPass;
    EffectWarning mMapTypeWarning;
    EffectWarning mMenuWarning;
    EffectWarning mCellWarning;
};

}  // namespace Tolvane::Core
