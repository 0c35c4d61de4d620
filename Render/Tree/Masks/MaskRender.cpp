/*
 * Fills one vector shape per frame with the input picture through a stencil buffer. Shapes arrive
 * as an inline array, a data file or a caller's list, and are kept in frame order in mShapeData.
 * Each frame prepareForFrame must run first: it sizes the stencil buffer and hands the frame's
 * shape to the drawable, which drawSelf then fills using the input as brush. The drawable works
 * with plain pointers to the brush and to a shape owned here, so whatever replaces the shapes
 * detaches the content shape beforehand.
 */
#include "Render/Tree/Masks/MaskRender.h"

#include "Render/Common/JsonAllocator.h"
#include "Render/Import/Model/Config.h"

#include <rapidjson/document.h>

#include "Render/Common/JsonReader.h"
#include "Render/Common/TemplateFileTable.h"
#include "Render/Common/TemplatePathResolver.h"
#include "Render/Foundation/FileManager.h"
#include "Render/Foundation/Packs/FileCodec.h"
#include "Render/GPU/GLFrameBufferManager.h"
#include "Render/GPU/StencilBuffer.h"
#include "Render/Geometry/Brush.h"
#include "Render/Geometry/DrawableShape.h"
#include "Render/Geometry/Shape.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Tree/Layers/RenderLayer.h"

namespace Tolvane::Core {

MaskRender::MaskRender(RenderLayer* parent) : RenderPass(parent, "ZE_Mask_Render", 0, 0) {
    makeBrushAndDrawing();
}

// Shapes are duplicated, so the copy's sequence can be replaced or destroyed independently; the
// brush and drawable are made new, and the stencil buffer waits for the first prepareForFrame.
MaskRender::MaskRender(const MaskRender& other)
    : RenderPass(other.parent(), "ZE_Mask_Render", 0, 0),
      mStartFrame(other.mStartFrame),
      mEnable(other.mEnable),
      mTemplateFolder(other.mTemplateFolder) {
    makeBrushAndDrawing();
    for (const auto& shape : other.mShapeData) mShapeData.push_back(shape->duplicate());
}

MaskRender::~MaskRender() {
    // The drawable goes first because it was given raw pointers to the brush and to a shape in
    // mShapeData.
    mDrawableShape.reset();
    mBrush.reset();
    mShapeData.clear();
    mStencilBuffer.reset();
}

// Can be called repeatedly: existing objects are kept and only the fill brush is set again, which
// is why prepareForFrame calls it every frame.
void MaskRender::makeBrushAndDrawing() {
    if (!mBrush) {
        mBrush = Brush::imagePattern(nullptr, Vec2T<float>(0, 0), RectT<float>(), 0.0f, 1.0f);
    }
    if (!mDrawableShape) {
        mDrawableShape = DrawableShape::create(dynamic_cast<ShapeDrawingOwner*>(parent()), false);
        mDrawableShape->setAntiAlias(true);
    }
    mDrawableShape->setFillBrush(mBrush.get());
}

void MaskRender::setParent(RenderPassOwner* parent) {
    RenderPass::setParent(parent);
    if (mDrawableShape) {
        mDrawableShape->setParent(parent);
        mDrawableShape->setOwner(dynamic_cast<ShapeDrawingOwner*>(parent));
    }
}

void MaskRender::unprepare() {
    // The next prepareForFrame with shapes to show makes the buffer again.
    mStencilBuffer.reset();
    RenderPass::unprepare();
}

bool MaskRender::isShapeInverse() const {
    return mDrawableShape && mDrawableShape->isShapeInverse();
}

void MaskRender::setShapeInverse(bool inverse) {
    if (mDrawableShape) mDrawableShape->setShapeInverse(inverse);
}

void MaskRender::setShapeData(const std::vector<Shape*>& shapes, bool adopt) {
    // The content shape points into mShapeData, so it is detached before the clear destroys it.
    if (mDrawableShape) mDrawableShape->setContentShape(nullptr);
    mShapeData.clear();
    for (Shape* shape : shapes) {
        // Null entries are skipped and the later shapes close up: from {A, null, B}, B shows one
        // frame after A.
        if (!shape) continue;
        if (adopt) {
            // The unique_ptr will delete the shape, so an adopting caller must pass heap shapes
            // that nobody else owns.
            mShapeData.emplace_back(shape);
        } else {
            mShapeData.push_back(shape->duplicate());
        }
    }
    mStartFrame = 0;
}

// Element k becomes the shape for frame mStartFrame + k when the list was empty; the value must be
// an array, which both callers check.
void MaskRender::appendShapes(const JsonValue& frames) {
    for (const auto& element : frames.GetArray()) {
        auto shape = Shape::create();
        shape->addPathFromJson(element);
        mShapeData.push_back(std::move(shape));
    }
}

void MaskRender::loadFromJson(const JsonValue& value, Config* config) {
    // The description's own folder wins; a folder set by program serves trees without a Config.
    // Through the description's resolver, its data file is one the template is known to read.
    if (config && !config->folderPath().empty()) {
        mTemplateFolder = config->folderPath();
        loadShapes(value, config->resolver());
    } else {
        loadShapes(value, TemplatePathResolver(mTemplateFolder));
    }
}

void MaskRender::loadShapeData(const JsonValue& value, const std::string& templateFolder) {
    loadShapes(value, TemplatePathResolver(templateFolder));
}

void MaskRender::loadShapes(const JsonValue& value, const TemplatePathResolver& resolver) {
    if (mDrawableShape) mDrawableShape->setContentShape(nullptr);
    // The old sequence goes before the new value is looked at, so a value of another type, or a
    // file that fails to load, leaves no shapes and the pass draws nothing.
    mShapeData.clear();
    if (value.IsArray()) {
        mStartFrame = 0;
        appendShapes(value);
    } else if (value.IsString()) {
        // Passing the length keeps a NUL inside the name, so the resolver sees the whole name
        // rather than a shortened one.
        loadDataFile(std::string(value.GetString(), value.GetStringLength()), resolver);
    }
}

void MaskRender::loadDataFile(const std::string& name, const TemplatePathResolver& resolver) {
    // A refused name (absolute, NUL, "..", or leading out of the folder) is logged once by the
    // resolver and then behaves as a missing file.
    const std::string path = resolver.resolve(name, TemplateFileTable::kDataFolder);
    if (path.empty() || !FileManager::isFile(path)) return;
    FileCodec codec(FileCodec::getFileCodecVersion(path));
    if (!codec.decodePack(path)) return;
    JsonDocument document;
    if (!JsonReader::ParseObject(codec.data(), document)) return;
    auto index = document.FindMember("index");
    if (index != document.MemberEnd() && index->value.IsInt()) mStartFrame = index->value.GetInt();
    auto data = document.FindMember("data");
    // A missing, non-array or empty "data" adds no shapes.
    if (data != document.MemberEnd() && data->value.IsArray() && !data->value.Empty())
        appendShapes(data->value);
}

// With start 10 and three shapes, frames up to 10 give shape 0, 11 gives shape 1, 12 gives shape
// 2, and 13 onwards keep shape 2. The result stays owned by mShapeData and is null only when there
// are no shapes.
Shape* MaskRender::shapeForFrame(int64_t frame) const {
    if (mShapeData.empty()) return nullptr;
    // Widened to 64 bits so that start + count cannot overflow for a large start frame.
    const int64_t start = mStartFrame;
    const int64_t count = static_cast<int64_t>(mShapeData.size());
    if (frame > start && frame < start + count)
        return mShapeData[static_cast<size_t>(frame - start)].get();
    if (frame >= start + count) return mShapeData.back().get();
    return mShapeData.front().get();
}

void MaskRender::prepareForFrame(const TimeUnit& time) {
    RenderPass::prepareForFrame(time);
    makeBrushAndDrawing();
    const int w = width(true);
    const int h = height(true);
    if (mShapeData.empty()) {
        // With no content shape drawSelf returns false before touching the destination.
        mDrawableShape->setContentShape(nullptr);
        return;
    }
    if (!mStencilBuffer || !mStencilBuffer->suitable(w, h)) {
        // Released before the new one is made, so two stencil buffers are not held at once.
        mStencilBuffer.reset();
        mStencilBuffer = std::make_unique<StencilBuffer>(w, h);
    }
    mDrawableShape->setSize(width(false), height(false));
    mDrawableShape->setContentShape(shapeForFrame(time.frame(false)));
}

bool MaskRender::drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    if (!mDrawableShape || !mDrawableShape->contentShape()) return false;
    const float w = static_cast<float>(width(false));
    const float h = static_cast<float>(height(false));
    std::shared_ptr<GLFrameBufferManager> framebuffers =
        parent() ? parent()->frameBufferManager() : nullptr;
    std::shared_ptr<GLRenderDestination> destination =
        framebuffers ? framebuffers->currentDestination() : nullptr;
    // Attached at draw time because the stencil has to belong to whichever destination is current
    // now; with no destination or buffer this setup is skipped and the fill still runs.
    if (destination && mStencilBuffer) {
        destination->setAttachment(GL_STENCIL_ATTACHMENT, mStencilBuffer->renderbuffer(), false);
        destination->setDepthBufferEnable(false);
        destination->setStencilBufferEnable(true);
    }
    mBrush->setImagePattern(input, Vec2T<float>(w, h), RectT<float>(), 0.0f, 1.0f);
    const bool result = mDrawableShape->draw(input, time);
    // Hold no reference to the layer's picture between frames.
    mBrush->setImagePattern(nullptr);
    return result;
}

}  // namespace Tolvane::Core
