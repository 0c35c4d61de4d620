// "ZE_Dynamic_Frame": a picture frame around the layer. The frame image is the source picture of
// the layer named by "Frame Layer", drawn as a border image: corners at one image pixel per
// layer pixel, edges and middle stretched or tiled by Frame Scale Type (1 to 3 stretched, 4 tiled
// along x, 5 along y, 6 and more both ways; a partial last tile is cropped). The layer's picture
// (the content) sits inside at the margins minus the content insets, and the layer grows to
// hold both. Content Order 1 draws the frame under the content, 2 over it, any other value
// nothing. Without a frame layer id nothing is drawn; a frame layer that is missing leaves the
// content alone. Margins and insets are bounded by kMaxMargin, and a grown size the GL cannot
// draw into draws nothing (one log line); at most kMaxTiles tiles run along a side (more are
// stretched). Drawing thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/GPU/GLShader.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class DynamicFrame : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Dynamic_Frame";
    // The largest margin or inset, in layer pixels.
    static constexpr float kMaxMargin = 4096.0f;
    // The most tiles along one side of the frame.
    static constexpr int kMaxTiles = 256;
    enum Parameter {
        kFrameLayer,
        kMarginTop,
        kMarginBottom,
        kMarginLeft,
        kMarginRight,
        kContentTop,
        kContentBottom,
        kContentLeft,
        kContentRight,
        kFrameScaleType,
        kContentOrder,
    };
    static const ParameterTable<DynamicFrame>& Parameters();

    explicit DynamicFrame(RenderLayer* layer);
    // Copies the streams and the last loaded values; no GL object.
    DynamicFrame(const DynamicFrame& other);
    ~DynamicFrame() override;

    // The border-image mesh of a frame image (frameSize pixels) over rect (layer pixels, y
    // downwards), as a triangle strip of (x, y, 1, u, v, 1) vertices; v = 1 is the image's top.
    static void CalculateVertexAndTextureCoords(const RectT<float>& rect,
                                                const Vec2T<float>& frameSize,
                                                const float margins[4], int scaleType,
                                                std::vector<float>& vertices);

    bool willExtendLayerSize(LayerSizeExtendData& data, const TimeUnit& time) override;
    void generateSourceTime(const TimeUnit& time,
                            std::map<std::string, std::vector<double>>& sourceTimes,
                            std::set<std::string>& visited) override;
    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;

    // After willExtendLayerSize: the grown size and where the content lies in it (layer pixels).
    const Vec2T<float>& grownSize() const { return mGrownSize; }
    const Vec2T<float>& contentPosition() const { return mContentPosition; }

private:
    void loadParameters(const TimeUnit& time);
    bool drawMesh(const std::vector<float>& vertices, const GLTexture& texture);
    void deleteBuffer();

    std::string mFrameLayer;
    float mMarginTop = 0.0f;
    float mMarginBottom = 0.0f;
    float mMarginLeft = 0.0f;
    float mMarginRight = 0.0f;
    float mContentTop = 0.0f;
    float mContentBottom = 0.0f;
    float mContentLeft = 0.0f;
    float mContentRight = 0.0f;
    // The template's values (1-based).
    int32_t mFrameScaleType = 0;
    int32_t mContentOrder = 0;

    Mat4T<float> mProjection;
    Vec2T<float> mGrownSize;
    Vec2T<float> mContentSize;
    Vec2T<float> mContentPosition;
    // The grown size is one the GL can draw into.
    bool mDrawable = false;
    bool mSizeLogged = false;
    GLuint mBuffer = 0;
    std::shared_ptr<GLShader> mShader;
    std::vector<float> mVertices;
};

}  // namespace Tolvane::Core
