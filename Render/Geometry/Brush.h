// The paint of the stencil vector canvas: a solid colour, a simple two-colour gradient (linear,
// radial, sweep), a multi-stop gradient (linear, focal radial, sweep, up to 21 stops) or an image
// pattern (a texture repeated over a tile). The shape painter picks a BrushShader from the
// brush's style and feeds it the brush's uniforms. The mask renderer paints with an image-pattern
// brush whose texture is the layer's picture.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Mat4T.h"
#include "Render/Foundation/Math/RectT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

enum BrushStyle : int32_t {
    kBrushSolid = 0,
    kBrushLinearGradient = 1,
    kBrushRadialGradient = 2,
    kBrushSweepGradient = 3,
    kBrushComplexLinearGradient = 4,
    kBrushComplexRadialGradient = 5,
    kBrushComplexSweepGradient = 6,
    kBrushImagePattern = 7,
};

class Brush {
public:
    Brush();
    virtual ~Brush();

    static std::unique_ptr<Brush> solidColor(const ColorT<float>& color);
    // The simple gradients fall back to solidColor when both colours are equal.
    static std::unique_ptr<Brush> linearGradient(float sx, float sy, float ex, float ey,
                                                 const ColorT<float>& start,
                                                 const ColorT<float>& end);
    static std::unique_ptr<Brush> radialGradient(float cx, float cy, float radius,
                                                 const ColorT<float>& inner,
                                                 const ColorT<float>& outer);
    static std::unique_ptr<Brush> sweepGradient(float cx, float cy, const ColorT<float>& start,
                                                const ColorT<float>& end);
    static std::unique_ptr<Brush> complexLinearGradient(float sx, float sy, float ex, float ey);
    static std::unique_ptr<Brush> complexRadialGradient(float cx, float cy, float fx, float fy,
                                                        float radius);
    static std::unique_ptr<Brush> complexSweepGradient(float cx, float cy);
    static std::unique_ptr<Brush> imagePattern(std::shared_ptr<GLTexture> texture,
                                               const Vec2T<float>& size, const RectT<float>& rect,
                                               float degrees, float alpha);

    // Replaces the colour of an existing position, else appends a stop.
    void insertColorRecord(float position, const ColorT<float>& color);
    // Complex gradients only, at most kMaxStops stops; the position is clamped to 0..1.
    int complexGradientAddColorStop(const ColorT<float>& color, float position);
    void complexGradientTransform(const Mat4T<float>& transform);
    // Image patterns only. A rectangle of no area gives a tile of size at the origin.
    void setImagePattern(std::shared_ptr<GLTexture> texture, const Vec2T<float>& size,
                         const RectT<float>& rect, float degrees, float alpha);
    void setImagePattern(std::shared_ptr<GLTexture> texture);
    std::shared_ptr<GLTexture> getImagePattern() const;

    void setAlpha(float alpha);
    float getAlpha() const { return mAlpha; }
    int32_t getStyle() const { return mStyle; }
    const Mat4T<float>& getXform() const { return mXform; }
    const Vec2T<float>& getExtent() const { return mExtent; }
    const Vec2T<float>& getComplexPoint() const { return mComplexPoint; }
    float getRadius() const { return mRadius; }
    const std::shared_ptr<GLTexture>& texture() const { return mTexture; }
    const std::vector<ColorT<float>>& colors() const { return mColors; }
    const std::vector<float>& stops() const { return mStops; }
    size_t stopCount() const { return mStopIndex.size(); }

    bool getSolidColor(ColorT<float>& color) const;
    bool setSolidColor(const ColorT<float>& color);
    bool getSimpleGradientStartColor(ColorT<float>& color) const;
    bool setSimpleGradientStartColor(const ColorT<float>& color);
    bool getSimpleGradientEndColor(ColorT<float>& color) const;
    bool setSimpleGradientEndColor(const ColorT<float>& color);
    bool getStopForComplexGradientAtIndex(size_t index, float& position) const;
    bool setStopForComplexGradientAtIndex(size_t index, float position);
    bool getColorForComplexGradientAtIndex(size_t index, ColorT<float>& color) const;
    bool setColorForComplexGradientAtIndex(size_t index, const ColorT<float>& color);

    // The shaders' arrays hold this many stops.
    static constexpr size_t kMaxStops = 21;

private:
    bool isSimpleGradient() const {
        return mStyle >= kBrushLinearGradient && mStyle <= kBrushSweepGradient;
    }
    bool isComplexGradient() const {
        return mStyle >= kBrushComplexLinearGradient && mStyle <= kBrushComplexSweepGradient;
    }
    bool colorAtPosition(float position, ColorT<float>& color) const;
    void setColorStopAtIndex(size_t index, float position);
    void setColorAtIndex(size_t index, const ColorT<float>& color);

    Mat4T<float> mXform;
    Vec2T<float> mExtent{-1.0f, -1.0f};
    float mRadius = 0.0f;
    std::shared_ptr<GLTexture> mTexture;
    Vec2T<float> mComplexPoint;
    std::map<float, uint16_t> mStopIndex;
    std::vector<ColorT<float>> mColors;
    std::vector<float> mStops;
    float mAlpha = 1.0f;
    int32_t mStyle = kBrushSolid;
};

}  // namespace Tolvane::Core
