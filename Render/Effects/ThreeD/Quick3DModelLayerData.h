// A model layer of "ZE_Quick3D": the source layer of an extruded model. It finds the rectangle
// of the layer's content (for text and shape layers the transformed content box grown by a
// margin, clipped to the layer; for other layers the whole layer), owns the height map
// (Quick3DDistanceField) of that rectangle and reports its model-space bounds and the offset
// that places the height map over the content. Model y points up, layer y down.
//
// The height-map rectangle is the flood window times its downsample (so it snaps outward to the
// factor): a 301 px wide layer at factor 2 gives a 302 wide rectangle, offset 0.5.
//
// Drawing thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Math/Vec3T.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class Quick3DDistanceField;
class RenderAVLayer;
class RenderLayer;

// The blur radius of a distance-field smoothing of s pixels (s rounded to the nearest whole
// number): 0 below 1, else floor(sqrt(-2 s^2 ln(sqrt(2 pi s^2) / 256))) raised to the next even
// number; 0 where the logarithm is not negative (s of 103 and above).
int calculateSampleRadiusAndSigmaFromPixel(float pixels);

class Quick3DModelLayerData {
public:
    // The distance that a height-map value of 1 stands for.
    static constexpr float kShapeRange = 1024.0f;

    struct Parm {
        int32_t quality = 0;
        float smooth = 0.0f;
        int32_t faceChannel = 0;
        float faceEdgeMixWidth = 0.0f;
        float faceSmooth = 0.0f;
        RenderAVLayer* layer = nullptr;
    };
    // Corner A (minimum x, maximum y, maximum z) and corner B (maximum x, minimum y, minimum z).
    struct Bounds {
        Vec3T<float> a;
        Vec3T<float> b;
    };

    explicit Quick3DModelLayerData(RenderLayer* parent);
    ~Quick3DModelLayerData();
    Quick3DModelLayerData(const Quick3DModelLayerData&) = delete;
    Quick3DModelLayerData& operator=(const Quick3DModelLayerData&) = delete;

    static Bounds EmptyBounds();

    void setParent(RenderLayer* layer) { mParent = layer; }
    void read(const Parm& parm);
    void updateBounds(float margin);
    Bounds getLayerBounds(float margin);
    const Vec2T<float>& offset() const { return mOffset; }
    bool empty() const;
    // Builds the height map of the source picture (nothing when empty).
    bool draw(const std::shared_ptr<GLTexture>& texture);
    void unprepare();

    RenderLayer* sourceLayer() const { return mSource; }
    const Vec2T<float>& sourceSize() const { return mSourceSize; }
    const RectT<float>& heightMapRect() const { return mHeightMapRect; }
    const Bounds& bounds() const { return mBounds; }
    float smooth() const { return mSmooth; }
    int32_t faceChannel() const { return mFaceChannel; }
    Quick3DDistanceField* distanceField() const { return mField.get(); }

private:
    RenderLayer* mSource = nullptr;
    RenderLayer* mParent = nullptr;
    Vec2T<float> mSourceSize;
    RectT<float> mHeightMapRect;
    Bounds mBounds = EmptyBounds();
    int32_t mQuality = 0;
    float mSmooth = 0.0f;
    int32_t mFaceChannel = 0;
    float mFaceEdgeMixWidth = 0.0f;
    bool mFaceSmooth = false;
    std::unique_ptr<Quick3DDistanceField> mField;
    Vec2T<float> mOffset;
};

}  // namespace Tolvane::Core
