// "ZE_Super_Frame": draws the picture of a frame layer as a nine-slice frame around the picture
// of a content layer, both named by layer-id parameters of the same composition. The frame
// margins cut the frame picture into corners (kept at one template pixel per picture pixel),
// edges and a middle, stretched (Frame Scale Type below 2) or repeated at the picture's own
// scale (2 and above); the content is covered, contained (the frame then shrinks to hug it) or
// stretched into the area inside the margins and the content insets, and lies over the frame
// (content order 1) or under it (2). The effect replaces the layer's picture; its own input
// is used only when a layer id names the effect's own layer and that is an adjustment layer.
//
// The dynamic source composition asks the effect for its content layer (ContentLayerEffect) to
// put the user's file there.
//
// A content id that names no layer draws nothing and answers false (the layer keeps its
// picture), with one log line; a frame id that names none draws the content alone. A content
// picture that cannot be drawn leaves the layer transparent. A repeat that would need more than
// SuperFrameGeometry::kMaxRepeatTiles tiles is stretched, with one log line.
//
// Drawing thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Render/Effects/Common/EffectCanvas.h"
#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/Generate/SuperFrameGeometry.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/Vec2i.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/Tree/ContentLayerEffect.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class SuperFrame : public RenderEffect, public ContentLayerEffect {
public:
    static constexpr const char* kMatchName = ContentLayerEffect::kSuperFrameMatchName;
    enum Parameter {
        kFrameScaleType,
        kFrameLayer,
        kContentLayer,
        kContentScale,
        kContentOrder,
        kMarginTop,
        kMarginBottom,
        kMarginLeft,
        kMarginRight,
        kInsetTop,
        kInsetBottom,
        kInsetLeft,
        kInsetRight,
    };
    // Content order: the content over the frame, or the frame over the content.
    enum ContentOrder { kContentOver = 1, kFrameOver = 2 };
    static const ParameterTable<SuperFrame>& Parameters();

    explicit SuperFrame(RenderLayer* layer);
    // Copies the parameters; the program and the vertex buffer are made anew when drawn.
    SuperFrame(const SuperFrame& other);
    ~SuperFrame() override;

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;
    // True when a number parameter is animated; the layer ids are not looked at.
    bool hasAnimation() override;
    void generateSourceTime(const TimeUnit& time,
                            std::map<std::string, std::vector<double>>& sourceTimes,
                            std::set<std::string>& visited) override;

    // The layer ids as set at time 0 (also stored for the next draw); empty when none.
    std::string getContentLayerId() override;
    std::string getFrameLayerId();

private:
    // A layer's picture and its size in template pixels.
    struct Picture {
        std::shared_ptr<GLTexture> texture;
        Vec2i size;
        bool drawable() const { return texture && texture->id != 0 && size.x >= 1 && size.y >= 1; }
    };
    Picture layerPicture(RenderLayer& own, RenderLayer* layer, const TimeUnit& parentTime,
                         const std::shared_ptr<GLTexture>& input) const;
    // Draws one strip of the picture; blended over what is there when blend.
    void drawPicture(const Picture& picture, std::vector<float>& vertices, bool blend,
                     const Vec2i& viewPort);

    EffectPass mPass;
    EffectValueLog mContentLog;
    EffectValueLog mTileLog;
    GLuint mVertexBuffer = 0;
    Mat4T<float> mProjection;
    Vec2i mProjectionSize;
    std::vector<float> mFrameVertices;
    std::vector<float> mContentVertices;

    // The parameters of the frame.
    int32_t mFrameScaleType = 1;
    std::string mFrameLayerId;
    std::string mContentLayerId;
    int32_t mContentScale = 1;
    int32_t mContentOrder = 1;
    int32_t mMarginTop = 0;
    int32_t mMarginBottom = 0;
    int32_t mMarginLeft = 0;
    int32_t mMarginRight = 0;
    int32_t mInsetTop = 0;
    int32_t mInsetBottom = 0;
    int32_t mInsetLeft = 0;
    int32_t mInsetRight = 0;
};

}  // namespace Tolvane::Core
