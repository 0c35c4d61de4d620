/*
 * Sizes a text picture from its glyph boxes, renders it through a temporary one-layer tree and
 * returns the pixels as an image record. MeasureImage() runs first, and its size and origin are
 * handed to drawOnWorker(), which Draw() runs on a thread it starts and joins. The pixel buffer
 * comes back in a WorkerResult and then belongs to the returned image. Premultiplying and the
 * caller's offset are handled after the join, on the calling thread. A static object at the end
 * hooks Draw() into TextBuilder.
 */
#include "Render/Tree/Layers/TextImageDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "Render/Foundation/ThreadStart.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/Driver.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/GPU/GLHeaders.h"
#include "Render/GPU/GLTexture.h"
#include "Render/GPU/TextureReadback.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/TextSourceRender.h"
#include "Render/Tree/Compositions/RenderManager.h"
#include "Render/Tree/Layers/RenderTextLayer.h"

namespace Tolvane::Core {

namespace {

// What the worker reports back: the pixels (top row first, straight alpha) or a failure.
struct WorkerResult {
    // Allocated with calloc on the worker; whoever takes a result with ok set owns the buffer. It
    // stays null on a reported failure.
    uint8_t* pixels = nullptr;
    bool ok = false;
};

// Reads the texture's level 0 into rows of width x 4 bytes, top row first.
bool readTexture(const GLTexture& texture, int32_t width, int32_t height, uint8_t* pixels) {
    OpenGLSuite* gl = Driver::GL();
    GLuint framebuffer = 0;
    gl->glGenFramebuffers(1, &framebuffer);
    const TextureReadbackResult read =
        ReadTexturePixels(framebuffer, texture.id, width, height, pixels);
    // Deleted before the result is checked, so a failed read does not leave the framebuffer
    // behind.
    gl->glDeleteFramebuffers(1, &framebuffer);
    if (!read.ok()) return false;
    // GL hands the bottom row first; the image record is top row first like the CPU image.
    const size_t row = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> swap(row);
    // Swaps rows from the outside in, through one spare row. With height 5 it swaps rows 0 and 4,
    // then 1 and 3, and leaves row 2 where it is.
    for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = pixels + row * static_cast<size_t>(top);
        uint8_t* b = pixels + row * static_cast<size_t>(bottom);
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    return true;
}

// Runs on the worker: the whole life of the temporary render tree inside a pooled context.
WorkerResult drawOnWorker(const TextDocument& document, int32_t width, int32_t height,
                          Vec2T<float> origin) {
    WorkerResult result;
    // From here on each early return has to hand the context back with GLContextDoneUse().
    void* context = GLContextGet(width, height, nullptr);
    if (context == nullptr) {
        ZELogError("text image: no GL context for drawing");
        return result;
    }
    if (!GLContextMakeCurrent(context)) {
        ZELogError("text image: the GL context cannot be made current");
        GLContextDoneUse(context);
        return result;
    }
    // Starts at zero, so if the query writes nothing, every size is refused instead of compared
    // with garbage.
    GLint maxSide = 0;
    Driver::GL()->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    if (width > maxSide || height > maxSide) {
        ZELogError("text image: %dx%d exceeds the largest texture side %d", width, height,
                   static_cast<int>(maxSide));
        GLContextDoneUse(context);
        return result;
    }
    // One element per pixel, four bytes each: a 100x50 image takes 20000 bytes, all zero until the
    // read fills them.
    auto* pixels = static_cast<uint8_t*>(
        std::calloc(static_cast<size_t>(width) * static_cast<size_t>(height), 4));
    if (pixels == nullptr) {
        ZELogError("text image: no memory for %dx%d pixels", width, height);
        GLContextDoneUse(context);
        return result;
    }
    // Declared outside the block because the outcome is needed after the tree has been destroyed.
    bool read = false;
    {
        // Declared before the manager, which takes its address, so it is destroyed after the
        // manager.
        Config config(width, height, 30.0, 1, "DrawTextImage", TemplateTypeBlank);
        config.setBackgroundColor(ColorT<float>(0.0f, 0.0f, 0.0f, 0.0f));
        RenderManager manager(&config, context, false, 0, -1);
        RenderTextLayer* layer = manager.addText(document);
        if (layer != nullptr) {
            // With the position at zero, anchoring at the measured origin moves that layout point
            // to the image's corner: for origin (-3, -40), the glyph corner at (-3, -40) lands on
            // (0, 0).
            layer->setAnchor(Vec3T<float>(origin.x, origin.y, 0));
            layer->setPosition(Vec3T<float>(0, 0, 0));
            layer->setRotation(Vec3T<float>(0, 0, 0));
            layer->setScale(Vec3T<float>(1, 1, 1));
            manager.draw(nullptr, TimeUnit(0.0, 30.0));
            Driver::GL()->glFinish();
            std::shared_ptr<GLTexture> output = manager.getOutputTexture();
            // The size has to match exactly, because the buffer holds width x height pixels and no
            // more.
            read = output && output->width == width && output->height == height &&
                   readTexture(*output, width, height, pixels);
        }
        // The tree, its layer and its GL objects go here, on the thread whose context made them.
    }
    // Waits until the deletions made by the tree's destructors have been carried out, before the
    // pool gets the context back.
    Driver::GL()->glFinish();
    GLContextDoneUse(context);
    if (!read) {
        ZELogError("text image: drawing %dx%d failed", width, height);
        std::free(pixels);
        return result;
    }
    result.pixels = pixels;
    result.ok = true;
    return result;
}

}  // namespace

// Lays the text out, then takes the bounding box of all placed glyph boxes. The early returns
// leave measure.valid false, which Draw() treats as nothing to draw.
TextImageDrawer::Measure TextImageDrawer::MeasureImage(TextBuilder& builder) {
    Measure measure;
    std::vector<TextBuilder::LayoutData3> records;
    float fontSize = 0;
    if (!builder.layout(records, fontSize) || records.empty()) return measure;
    // One default animation record for each laid-out character, so the two lists passed to
    // layoutWithAnim() have the same length.
    const std::vector<AnimationData> animations(records.size());
    builder.layoutWithAnim(records, animations);
    const float inf = std::numeric_limits<float>::infinity();
    // Inverted infinities, so the first corner replaces all four bounds.
    float minX = inf, minY = inf, maxX = -inf, maxY = -inf;
    // Room on every side for the stroke plus one unit: a stroke width of 4 grows each box by 5
    // left, right, top and bottom.
    const float grow = builder.strokeWidth + 1.0f;
    for (const TextBuilder::LayoutData3& record : records) {
        const AffineT<float> m = TextSourceRender::PlacementTransform(builder, record);
        const RectT<float> box = record.character.getBoundingBoxWithBoldAndItalic(
            static_cast<int32_t>(builder.fontSize), builder.fauxBold, builder.fauxItalic);
        const float left = box.x - grow, top = box.y - grow;
        const float right = box.x + box.width + grow, bottom = box.y + box.height + grow;
        // All four corners are transformed, since under a rotation any of them can become the
        // outermost one.
        for (const Vec2T<float>& corner :
             {Vec2T<float>(left, top), Vec2T<float>(right, top), Vec2T<float>(left, bottom),
              Vec2T<float>(right, bottom)}) {
            const Vec2T<float> p = m.transformPoint(corner);
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    // Smallest side of the image in layout units. With a font size of 60 and adaptScale 2 it is
    // 30, so a text 12 wide still gets a width of 30, extended to the right of minX.
    const float e = builder.adaptScale > 0.0f ? fontSize / builder.adaptScale : fontSize;
    const double width = std::ceil(std::max(maxX, minX + e) - minX);
    const double height = std::ceil(std::max(maxY, minY + e) - minY);
    // Checked as doubles, before the casts, because converting an out-of-range value to int32_t is
    // undefined. The limit of a quarter of the int32_t range keeps width * 4, the row size in
    // Draw(), from overflowing.
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1 ||
        width > std::numeric_limits<int32_t>::max() / 4 ||
        height > std::numeric_limits<int32_t>::max() / 4) {
        ZELogError("text image: unusable size %.0fx%.0f", width, height);
        return measure;
    }
    measure.valid = true;
    measure.width = static_cast<int32_t>(width);
    measure.height = static_cast<int32_t>(height);
    measure.origin = Vec2T<float>(minX, minY);
    return measure;
}

TextBuilder::ImageDataS* TextImageDrawer::Draw(TextBuilder& builder, Vec2T<float>* offset,
                                               bool premultiplied) {
    const Measure measure = MeasureImage(builder);
    if (!measure.valid) {
        ZELogWarn("text image: nothing to draw for \"%s\"", builder.content.c_str());
        return nullptr;
    }
    // Taken before the thread starts, so the worker reads this copy and not the builder. The
    // lambda captures by reference, which holds only because this function joins before it leaves.
    const TextDocument document = builder.toDocument();
    // A new thread every call: it owns its context for exactly the life of its render tree.
    // What it throws is thrown here, once it has ended; a thread the system refuses draws
    // nothing.
    WorkerResult result;
    // An exception leaving a thread's function would end the process, so it is stored here and
    // rethrown after the join.
    std::exception_ptr thrown;
    std::thread worker;
    if (!StartThread(worker, "text image", [&] {
            try {
                result = drawOnWorker(document, measure.width, measure.height, measure.origin);
            } catch (...) {
                thrown = std::current_exception();
            }
        })) {
        return nullptr;
    }
    // Also makes the worker's writes to result and thrown visible to this thread.
    worker.join();
    if (thrown) std::rethrow_exception(thrown);
    if (!result.ok) return nullptr;

    // Colour is scaled by alpha and truncated, and alpha itself stays: 200 at alpha 128 becomes
    // 200 * 128 / 255 = 100.39, stored as 100.
    if (premultiplied) {
        const size_t count = static_cast<size_t>(measure.width) * measure.height;
        for (size_t p = 0; p < count; ++p) {
            uint8_t* px = result.pixels + p * 4;
            const float a = static_cast<float>(px[3]) / 255.0f;
            for (int k = 0; k < 3; ++k) px[k] = static_cast<uint8_t>(px[k] * a);
        }
    }
    // The image takes over the pixel buffer from here; it is not freed in this function.
    auto* image = new TextBuilder::ImageDataS();
    image->valid = true;
    image->width = measure.width;
    image->height = measure.height;
    image->rowBytes = measure.width * 4;
    image->pixels = result.pixels;
    image->format = 2;
    // Written only on success. An origin of (-3, -40) is reported as (3, 40).
    if (offset != nullptr) *offset = Vec2T<float>(-measure.origin.x, -measure.origin.y);
    return image;
}

namespace {

// Installs the GPU drawer when the library is loaded.
struct TextImageDrawerRegistrar {
    TextImageDrawerRegistrar() { TextBuilder::SetGpuImageDrawer(&TextImageDrawer::Draw); }
};
// Its constructor does the work during static initialization; the object itself holds nothing.
const TextImageDrawerRegistrar kRegistrar;

}  // namespace

}  // namespace Tolvane::Core
