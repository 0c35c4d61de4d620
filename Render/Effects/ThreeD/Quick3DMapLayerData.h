// A map layer of "ZE_Quick3D": a layer whose picture the materials project onto the models, bound
// as `map[i]` with its placement in `mapData[i]`. The record keeps the layer and its size from
// the last frame that named one (a width of 0: empty); the effect sets the texture for the frame
// and submit() releases it. Texture coordinates outside 0..1 follow the edge type: below 0.5
// transparent, below 1.5 repeat, below 2.5 mirror, otherwise clamp; Mode reads 0-based, and an
// absent Mode (-1) turns into 2^32 - 1 through the unsigned conversion and clamps.
//
// Drawing thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Render/Foundation/Math/Vec2T.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class GLShader;
class RenderAVLayer;

class Quick3DMapLayerData {
public:
    // The smallest scale sent to the program.
    static constexpr float kMinScale = 0.01f;
    static constexpr int kCount = 4;

    struct Parm {
        float scaleX = 1.0f;
        float scaleY = 1.0f;
        float offsetY = 0.0f;
        float offsetX = 0.0f;
        RenderAVLayer* layer = nullptr;
        int32_t mode = 0;
    };

    // "mapData[1]".."mapData[3]" for 2..4, "mapData[0]" for every other value.
    static std::string IndexToMapLayerName(int value);

    void read(const Parm& parm);
    bool empty() const { return size.x == 0.0f; }
    // The uniforms of map i on the texture unit; then the texture is released.
    void submit(GLShader& program, int index, int unit);
    void unprepare();

    RenderAVLayer* layer = nullptr;
    std::shared_ptr<GLTexture> texture;
    Vec2T<float> size;
    Vec2T<float> scale;
    Vec2T<float> offset;
    float edgeType = 0.0f;
};

}  // namespace Tolvane::Core
