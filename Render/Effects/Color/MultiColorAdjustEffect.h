// "ZE_Multi_Color_Adjust": up to twelve basic adjustments in one pass, each switched on by a
// non-zero value given through setValueForSetting (the effect has no parameter streams; created
// from a template it draws nothing). The program holds only the steps of the adjustments that
// have a value and is built again when that set changes; changing a value only changes a
// uniform. Steps in order: red, green, blue channel push; sharpen; hue (YIQ rotation);
// saturation; highlights and shadows; exposure; brightness; temperature; contrast.
#pragma once

#include <cstdint>
#include <map>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Common/EffectWarning.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class RenderManager;

class MultiColorAdjustEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Multi_Color_Adjust";

    enum Settings : uint64_t {
        Brightness = 1,
        Contrast = 2,
        Saturation = 4,
        Sharpness = 8,
        Highlights = 16,
        Shadows = 32,
        Exposure = 64,
        Hue = 128,
        Temperature = 256,
        RedChannel = 512,
        GreenChannel = 1024,
        BlueChannel = 2048,
    };

    explicit MultiColorAdjustEffect(RenderLayer* layer);
    // On a render manager's main composition.
    explicit MultiColorAdjustEffect(RenderManager* manager);
    // Copies the values; the copy builds its own program.
    MultiColorAdjustEffect(const MultiColorAdjustEffect& other);

    // Stores the value clamped to the setting's range; 0 (or what clamps to it) switches the
    // adjustment off. A value that is not one of the twelve settings clamps to 0.
    void setValueForSetting(Settings setting, float value);
    // The stored value; 0 when none is stored.
    float getValueForSetting(Settings setting) const;
    // (min, max) of a setting; (0, 0) for anything that is not one of the twelve.
    static Vec2T<float> GetValueRangeForSetting(Settings setting);
    // The settings whose stored value is not 0, as bits.
    uint64_t validSettings() const;
    // The steps of the program last built, as bits.
    uint64_t builtSettings() const { return mBuilt; }

    void prepareForFrame(const TimeUnit& time) override;
    // False, nothing drawn, without an input or without any adjustment on.
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    bool hasAnimation() override { return false; }

private:
    // The program for the adjustments that have values, when they changed since the last build.
    void buildShader();

    std::map<Settings, float> mValues;
    bool mDirty = true;
    uint64_t mBuilt = 0;
    EffectPass mPass;
    EffectWarning mLimited;
};

}  // namespace Tolvane::Core
