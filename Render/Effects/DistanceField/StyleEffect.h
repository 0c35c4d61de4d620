// "ZE_Layer_Styler": restyles a layer's picture in one pass the way a layer style does. The
// visible pixels are recoloured by the fill; up to three strokes around the shape, a drop
// shadow under it and an inner shadow inside it are read from one signed distance field of the
// picture's alpha (SDFRender, at the Quality's downsample, normalised by the largest size and
// at least kMinFieldDistance pixels). Stacking from the top: inner shadow, fill, stroke 1, 2, 3,
// drop shadow. The fill and the inner shadow keep to the layer's alpha; strokes and the drop
// shadow reach outside it, up to the edges of the layer's texture (the layer does not grow).
//
// Fill kinds (Fill Type - 1): 0 the layer's own colour, premultiplied and masked by its alpha
// once more (a pixel of colour c and alpha a < 1 comes out as c * a with alpha a * a), 1 a solid
// colour, 2 another layer's picture (or a map image) stretched, repeated or mirrored, 3 a linear
// gradient, 4 a radial gradient seen from a focal point, 5 the linear gradient laid over every
// character box of a text layer separately (FillRender). Gradients use Color Stops + 1 stops.
//
// The fragment program is assembled from StyleProgram.glsl with only the fill kind in use and the
// strokes and shadows switched on (size above 0); the effect owns its programs, keeps each
// combination it has built until unprepare and compiles nothing while values merely change.
//
// Limits: Fill Type 1..6, Layer Mode 1..3, Quality 1..4, Color Stops 0..3 (one to four stops),
// sizes 0..kMaxStyleSize. A radial radius below 1 draws the stop with the largest position
// solid. An authored size of 0 takes the gradient points as layer pixels. The field needs
// half-float targets: without them the effect draws nothing (one log line) and the layer passes.
// Drawing thread only.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Render/Effects/Common/EffectPass.h"
#include "Render/Effects/DistanceField/FillRender.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Foundation/Properties/ParameterTable.h"
#include "Render/Tree/RenderEffect.h"

namespace Tolvane::Core {

class GLShader;
class SDFRender;

class StyleEffect : public RenderEffect {
public:
    static constexpr const char* kMatchName = "ZE_Layer_Styler";
    enum FillKind {
        kLayerColor = 0,
        kSolidColor = 1,
        kTextureFill = 2,
        kLinearGradient = 3,
        kRadialGradient = 4,
        kRectGradient = 5
    };
    static constexpr int kFillKinds = 6;
    static constexpr int kStrokeCount = 3;
    // The largest stroke or shadow size and offset, in pixels (the flood reaches 2048 at most).
    static constexpr int kMaxStyleSize = 2048;
    // The field is normalised by at least this many pixels.
    static constexpr int kMinFieldDistance = 16;
    // The smallest radial radius, in pixels, drawn as a gradient.
    static constexpr float kMinRadialRadius = 1.0f;

    struct StrokeData {
        int32_t size = 0;
        int32_t offset = 0;
        float angle = 0.0f;
        ColorT<float> color = ColorT<float>(1.0f, 1.0f, 1.0f, 1.0f);
    };
    struct ShadowData {
        int32_t size = 0;
        int32_t offset = 10;
        float angle = 0.0f;
        ColorT<float> color = ColorT<float>(1.0f, 1.0f, 1.0f, 1.0f);
        float spread = 0.0f;
        float noise = 0.0f;
    };
    // Which pieces a program holds.
    struct Composition {
        int kind = kLayerColor;
        bool strokes[kStrokeCount] = {false, false, false};
        bool dropShadow = false;
        bool innerShadow = false;

        int code() const;
    };

    static const ParameterTable<StyleEffect>& Parameters();
    // The fragment text for a composition; empty for a kind outside 0..5.
    static std::string FragmentSource(const Composition& composition);
    static std::string VertexSource();
    // (o, 0) for an angle of exactly 0, else o (cos -a, sin -a) with a in degrees.
    static Vec2T<float> OffsetVector(float offset, float angleDegrees);

    explicit StyleEffect(RenderLayer* layer);
    StyleEffect(const StyleEffect& other);
    ~StyleEffect() override;

    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    void unprepare() override;
    void generateSourceTime(const TimeUnit& time,
                            std::map<std::string, std::vector<double>>& sourceTimes,
                            std::set<std::string>& visited) override;

    // Setters for a host that styles text.
    void setTextBounds(const std::vector<RectT<float>>& bounds);
    // An image file that replaces the texture layer's picture (while Texture Layer is set).
    void setMapImage(const std::string& path);
    void setOriginFontSize(float size) { mOriginFontSize = size; }
    void setCurrentFontSize(float size) { mCurrentFontSize = size; }

    const FillRender::FillInfo& fillInfo() const { return mFill; }
    const Composition& composition() const { return mComposition; }
    const StrokeData& stroke(int index) const { return mStrokes[index]; }
    const ShadowData& dropShadow() const { return mDropShadow; }
    const ShadowData& innerShadow() const { return mInnerShadow; }
    const std::vector<RectT<float>>& textBounds() const { return mTextBounds; }
    // The program of the current composition; null until the first draw after a change.
    GLShader* program() const { return mProgram.get(); }
    const SDFRender* distanceField() const { return mField.get(); }

private:
    void buildShader();
    // Deletes the programs, the field, the rectangle fill and the map texture (GL thread).
    void releaseResources();
    void readStops(int64_t ms);
    int32_t scaledSize(int32_t value) const;
    void readStroke(int index, int64_t ms);
    void readShadow(size_t firstRow, ShadowData& shadow, bool& on, int64_t ms);
    Vec2T<float> targetSize() const;
    bool drawRectFill(const Vec2i& size, const Vec2i& scaled, std::shared_ptr<GLTexture>& texture);
    std::shared_ptr<GLTexture> mapTexture();

    // Template values of the main rows.
    int32_t mQuality = 0;
    int32_t mFillType = kLayerColor;
    ColorT<float> mSolidColor = ColorT<float>(1.0f, 1.0f, 1.0f, 1.0f);
    std::string mTextureLayer;
    int32_t mLayerMode = 0;
    Vec2T<float> mGradientStart;
    Vec2T<float> mGradientEnd;
    float mRadialRadius = 0.0f;
    Vec2T<float> mRadialCenter;
    float mFocalOffsetAngle = 0.0f;
    float mFocalOffsetDistance = 0.0f;
    int32_t mColorStops = 0;
    // Stops, strokes and shadows, row by row.
    ParameterStreams mStyleStreams;

    FillRender::FillInfo mFill;
    Composition mComposition;
    StrokeData mStrokes[kStrokeCount];
    ShadowData mDropShadow;
    ShadowData mInnerShadow;
    std::vector<RectT<float>> mTextBounds;
    // The text bounds in the layer's pixels, kept between frames.
    std::vector<RectT<float>> mFillRectangles;
    bool mMapImageChanged = false;
    std::string mMapImage;
    std::shared_ptr<GLTexture> mMapTexture;
    float mOriginFontSize = -1.0f;
    float mCurrentFontSize = -1.0f;

    std::unique_ptr<SDFRender> mField;
    std::unique_ptr<FillRender> mFillRender;
    // Programs by composition code: built once each until unprepare.
    std::map<int, std::shared_ptr<GLShader>> mPrograms;
    std::shared_ptr<GLShader> mProgram;
    EffectPass mPass;
    bool mUnsupportedLogged = false;
};

}  // namespace Tolvane::Core
