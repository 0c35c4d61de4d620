/*
 * Renders single frames of a template off screen and writes them as PNG files. commit() does the
 * set-up once: it checks the template and the picture size, takes a GL context, makes the target,
 * builds the render tree on it and lends that tree to the template handle. After that, draw()
 * renders one moment into the target, and writePng() draws, reads the pixels back and encodes
 * them. Failures go through fail(), which keeps the text and logs it.
 */
#include "tolvane/TLTemplateFrame.h"

#include <cmath>
#include <utility>

#include "Render/Common/WorkLimits.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/GLContextPool.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/RenderContext.h"
#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/GL/DriverAddressSpace.h"
#include "RenderPlatforms/Linux/Services/Images/PngImageWriter.h"
#include "RenderPlatforms/Linux/Services/Media/PixelBuffer.h"
#include "RenderPlatforms/Linux/Services/Media/ResourceShortage.h"
#include "RenderPlatforms/Linux/Services/Video/OffscreenFrameTarget.h"

using Tolvane::Core::DriverAddressSpace;
using Tolvane::Core::OffscreenFrameTarget;
using Tolvane::Core::PixelBuffer;
using Tolvane::Core::RenderContext;
using Tolvane::Core::ResourceShortage;

// The GL side: the context taken from the pool, the target, the tree and the read-back buffer.
struct TLTemplateFrame::Drawing {
    // Stays null until the pool hands one over; the destructor releases GL objects only when it is
    // set.
    void* glContext = nullptr;
    OffscreenFrameTarget target;
    std::unique_ptr<RenderContext> context;
    PixelBuffer picture;
};

TLTemplateFrame::TLTemplateFrame(std::shared_ptr<TLTemplate> handle) : mHandle(std::move(handle)) {}

std::shared_ptr<TLTemplateFrame> TLTemplateFrame::create(
    const std::shared_ptr<TLTemplate>& handle) {
    if (!handle) return nullptr;
    std::shared_ptr<TLTemplateFrame> frame(new TLTemplateFrame(handle));
    // Done here and not in the constructor, because the handle can be given the frame only once a
    // shared_ptr owns it.
    handle->setDelegate(frame);
    return frame;
}

TLTemplateFrame::~TLTemplateFrame() {
    if (!mDrawing) return;
    // The handle may have been bound to another tree since commit(), and that binding must stay.
    if (mHandle && mHandle->getRenderContext() == mDrawing->context.get()) {
        mHandle->clearRenderContext();
    }
    if (mDrawing->glContext != nullptr) {
        // The tree and the target free GL objects, so their context must be current first. The
        // tree goes before the target whose framebuffer it draws into, and the context returns to
        // the pool last.
        Tolvane::Core::GLContextMakeCurrent(mDrawing->glContext);
        mDrawing->context.reset();
        mDrawing->target.release();
        Tolvane::Core::GLContextDoneUse(mDrawing->glContext);
    }
}

// Returns false so that a caller can record the reason and leave in one statement.
bool TLTemplateFrame::fail(const std::string& message) {
    mError = message;
    ZELogError("%s", message.c_str());
    return false;
}

bool TLTemplateFrame::commit() {
    if (mCommitted) return mCommitResult;
    // Set before any work, so a failed commit is final: later calls return the first result
    // without trying again.
    mCommitted = true;
    if (!mHandle || !mHandle->isVaild() || mHandle->getConfigObject() == nullptr) {
        const std::string why = mHandle ? mHandle->problem() : std::string();
        return fail("the template is missing or damaged" + (why.empty() ? "" : ": " + why));
    }
    Tolvane::Core::Config* config = mHandle->getConfigObject();
    // The picture drawn and written must fit the table of limits before its target is made.
    const std::string tooLarge = Tolvane::Core::WorkLimits::sizeProblem(
        Tolvane::Core::PictureKind::kPicture, config->outputWidth(), config->outputHeight());
    if (!tooLarge.empty()) return fail("cannot draw the frame: " + tooLarge);
    // From here on a failing step can simply return, as the destructor gives back whatever was
    // already taken.
    mDrawing = std::make_unique<Drawing>();
    mDrawing->glContext = Tolvane::Core::GLContextGet(0, 0, nullptr);
    if (mDrawing->glContext == nullptr ||
        !Tolvane::Core::GLContextMakeCurrent(mDrawing->glContext)) {
        const std::string why = Tolvane::Core::GLContextRefusal();
        return fail("no OpenGL ES context" + (why.empty() ? "" : ": " + why));
    }
    if (!mDrawing->target.create(config->outputWidth(), config->outputHeight())) {
        return fail("no frame target of " + std::to_string(config->outputWidth()) + "x" +
                    std::to_string(config->outputHeight()));
    }
    mDrawing->context = std::make_unique<RenderContext>(
        config, mDrawing->glContext, OffscreenFrameTarget::kContextFlip,
        OffscreenFrameTarget::kContextTexture, mDrawing->target.contextFramebuffer());
    if (!mDrawing->context->valid()) {
        // Copied before the reset, which destroys the context that gave the reason.
        const std::string refusal = mDrawing->context->refusal();
        mDrawing->context.reset();
        return fail("the template cannot be built" + (refusal.empty() ? "" : ": " + refusal));
    }
    // The handle gets a bare pointer while mDrawing keeps ownership, which is why the destructor
    // has to unbind it.
    mHandle->setRenderContext(mDrawing->context.get());
    mCommitResult = true;
    return true;
}

// The duration is counted in frames, so 75 frames at 25 fps give 3.0 s. Without a successful
// commit or a positive rate the length is 0, and draw() then refuses every time.
double TLTemplateFrame::length() const {
    if (!mCommitResult) return 0.0;
    const double fps = mHandle->frameRate();
    return fps > 0 ? mHandle->videoDuration() / fps : 0.0;
}

bool TLTemplateFrame::draw(double seconds) {
    if (!mCommitResult) return fail("the template is not ready to draw");
    const double end = length();
    // The end itself is excluded: with a length of 3.0 s at 25 fps, 2.96 s is the start of the
    // last frame and 3.0 s is refused. NaN and infinity are refused too.
    if (!std::isfinite(seconds) || seconds < 0 || seconds >= end) {
        return fail("time " + std::to_string(seconds) + " s is outside the template (0 to " +
                    std::to_string(end) + " s)");
    }
    const double fps = mDrawing->context->frameRate();
    mDrawing->context->draw(nullptr, Tolvane::Core::TimeUnit(seconds, fps));
    // A frame that would draw more than the table allows is not handed on.
    const std::string& refused = mDrawing->context->frameRefusal();
    if (!refused.empty()) return fail("the frame cannot be drawn: " + refused);
    return true;
}

bool TLTemplateFrame::writePng(double seconds, const std::string& path) {
    // draw() has already recorded its own reason, so nothing is added here.
    if (!draw(seconds)) return false;
    Drawing& drawing = *mDrawing;
    if (!drawing.target.readPixels(drawing.picture)) {
        const std::string& why = drawing.target.readFailure();
        return fail("reading the frame back failed" + (why.empty() ? "" : ": " + why));
    }
    if (!Tolvane::Core::PngImageWriter::writeFile(
            drawing.picture.data(), drawing.picture.width(), drawing.picture.height(),
            static_cast<size_t>(drawing.picture.stride()), path)) {
        // Under an address-space limit the encoder's own memory may be what ran short.
        ResourceShortage::Figures room;
        room.limitMiB = DriverAddressSpace::limitMiB();
        room.usedMiB = DriverAddressSpace::usedMiB();
        const std::string shortage = ResourceShortage::describe(room);
        return fail("cannot write " + path + (shortage.empty() ? "" : ": " + shortage));
    }
    return true;
}
