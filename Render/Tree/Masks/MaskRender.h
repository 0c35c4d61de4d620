// The compatible-mode mask of a ZE1 layer: a sequence of vector shapes, one per frame, given
// inline as a JSON array or as the name of a data file in the template's "datas/" folder (plain
// or packed). Each frame the renderer picks the shape of the frame and fills it through the
// stencil vector canvas with the layer's picture as an image-pattern brush, so that only the
// inside of the shape (the outside when inverted) keeps the picture. No modes, feather,
// expansion or opacity.
//
// The data file name comes from the template: it is resolved inside the template's "datas/"
// folder by the template path resolver, so absolute names, NUL bytes and ".." components are
// refused (one warning, then treated as a missing file).
//
// Data file: {"index": first frame (integer, default 0), "data": [shape of frame index + k, ...]}
// where each shape is an array of mask outline paths (see Shape::addPathFromJson).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/fwd.h>

#include "Render/Common/JsonAllocator.h"
#include "Render/GPU/RenderPass.h"

namespace Tolvane::Core {

class Brush;
class DrawableShape;
class Shape;
class RenderLayer;
class StencilBuffer;
class TemplatePathResolver;

class MaskRender : public RenderPass {
public:
    explicit MaskRender(RenderLayer* parent);
    MaskRender(const MaskRender& other);
    ~MaskRender() override;

    void setParent(RenderPassOwner* parent) override;
    void unprepare() override;
    void prepareForFrame(const TimeUnit& time) override;
    bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) override;
    // Replaces the shape sequence from a ZE1 "mask" value; data files are looked up in the
    // configuration's template folder (or the one given by setTemplateFolder when there is none).
    void loadFromJson(const JsonValue& value, Config* config) override;
    void loadShapeData(const JsonValue& value, const std::string& templateFolder);
    void setTemplateFolder(const std::string& folder) { mTemplateFolder = folder; }

    // Takes ownership of the given shapes when adopt is true, else stores duplicates.
    void setShapeData(const std::vector<Shape*>& shapes, bool adopt);
    const std::vector<std::unique_ptr<Shape>>& shapeData() const { return mShapeData; }
    int32_t startFrame() const { return mStartFrame; }
    // The shape shown at a frame: the first up to the start frame, the last after the end.
    Shape* shapeForFrame(int64_t frame) const;

    bool isEnable() const { return mEnable; }
    void setEnable(bool enable) { mEnable = enable; }
    DrawableShape* getDrawableShape() const { return mDrawableShape.get(); }
    bool isShapeInverse() const;
    void setShapeInverse(bool inverse);
    StencilBuffer* stencilBuffer() const { return mStencilBuffer.get(); }

private:
    void makeBrushAndDrawing();
    void appendShapes(const JsonValue& frames);
    void loadShapes(const JsonValue& value, const TemplatePathResolver& resolver);
    void loadDataFile(const std::string& name, const TemplatePathResolver& resolver);

    std::unique_ptr<Brush> mBrush;
    std::unique_ptr<StencilBuffer> mStencilBuffer;
    std::unique_ptr<DrawableShape> mDrawableShape;
    int32_t mStartFrame = 0;
    std::vector<std::unique_ptr<Shape>> mShapeData;
    bool mEnable = true;
    std::string mTemplateFolder;
};

}  // namespace Tolvane::Core
