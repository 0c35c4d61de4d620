// "ZE_Look_Up_Image": grades a layer through a 3D colour table that is the picture of another
// layer of the same composition (the look-up layer: by the Look Up Layer id, or, with no id, by
// the index the ZE1 reader sets with setLayerId, 0 being the top layer). Look Up Type 1 reads a
// 512 x 512 table of 8 x 8 tiles (64 blue levels), 2 a 64 x 64 table of 4 x 4 tiles (16
// levels); any other code falls back to the 512 layout (one warning). Inside a tile red grows to
// the right and green downward; blue is interpolated between the two nearest tiles. Intensity
// (percent) mixes the graded colour into the input; alpha passes through.
//
// The look-up layer's source picture is sampled directly (without masks, transform or effects),
// prepared for the effect's time when it is another layer; on its own layer the effect reads the
// input when that is an adjustment layer. A look-up layer without a picture reads as the
// transparent placeholder. The layout is fixed at the first draw after construction or
// unprepare. Without a look-up layer the effect draws nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Common/EffectWarning.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class LookUpImageEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Look_Up_Image";
    // Layouts: 0 the 512 table, 1 the 64 table.
    static constexpr int kLayoutCount = 2;
    enum Parameter { kType, kLayer, kIntensity };
    static const ParameterTable<LookUpImageEffect>& Parameters();

    explicit LookUpImageEffect(RenderLayer* layer);
    LookUpImageEffect(const LookUpImageEffect& other);

    // The look-up layer's position from the top, used while Look Up Layer is empty.
    void setLayerId(int index) { mLayerIndex = index; }
    int layerIndex() const { return mLayerIndex; }
    // The look-up layer now (Look Up Layer at 0 ms, else the index); null when there is none.
    RenderLayer* getLayer();

    // Intensity or the look-up layer animated (the layout is fixed at the first draw).
    bool hasAnimation() override;
    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;
    void generateSourceTime(const TimeUnit& time,
                            std::map<std::string, std::vector<double>>& sourceTimes,
                            std::set<std::string>& visited) override;

private:
    // The layout of the type code: 1 the 512 table, 2 the 64 table, anything else the 512 one.
    int layoutOf(int32_t code);

    std::array<EffectPass, kLayoutCount> mPasses;
    // The layout chosen at the first draw since construction or unprepare.
    std::optional<int> mLayout;
    int32_t mTypeCode = 1;
    float mIntensity = 1.0f;
    int mLayerIndex = 0;
    std::string mLayerId;
    EffectWarning mUnknownType;
};

}  // namespace Tolvane::Core
