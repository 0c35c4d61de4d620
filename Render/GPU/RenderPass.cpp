/*
 * Supplies the default behaviour that concrete passes override: hooks that do nothing, a drawSelf
 * that reports no picture, and a size resolved through the parent. The parent is held as a plain
 * pointer and not owned, so it has to outlive the pass or be replaced through setParent.
 */
#include "Render/GPU/RenderPass.h"

#include <utility>

#include "Render/Common/JsonAllocator.h"
#include "Render/GPU/RenderPassOwner.h"

namespace Tolvane::Core {

RenderPass::RenderPass(RenderPassOwner* parent, std::string name, int width, int height)
    : NamedStreamCollector(std::move(name), std::string()),
      mWidth(width),
      mHeight(height),
      mParent(parent) {}

RenderPass::RenderPass(const RenderPass& other)
    : NamedStreamCollector(other),
      mWidth(other.mWidth),
      mHeight(other.mHeight),
      mParent(other.mParent) {}

RenderPass::~RenderPass() = default;

bool RenderPass::drawSelf(const std::shared_ptr<GLTexture>&, const TimeUnit&) { return false; }

void RenderPass::setParent(RenderPassOwner* parent) { mParent = parent; }

void RenderPass::contentLoaded() {}

void RenderPass::unprepare() {}

void RenderPass::prepareForFrame(const TimeUnit&) {}

void RenderPass::loadFromJson(const JsonValue&, Config*) {}

int RenderPass::width(bool scaled) const {
    if (mParent == nullptr) return mWidth;
    // Each axis falls back on its own: a pass of 0 x 720 takes its parent's width but keeps its
    // own height. The parent does its own scaling, so its answer is not converted again.
    if (mWidth == 0) return mParent->width(scaled);
    if (!scaled) return mWidth;
    return mParent->convertByResolutionRatio(static_cast<int>(mWidth));
}

int RenderPass::height(bool scaled) const {
    if (mParent == nullptr) return mHeight;
    if (mHeight == 0) return mParent->height(scaled);
    if (!scaled) return mHeight;
    return mParent->convertByResolutionRatio(static_cast<int>(mHeight));
}

void RenderPass::setSize(int width, int height) {
    mWidth = width;
    mHeight = height;
}

bool RenderPass::draw(const std::shared_ptr<GLTexture>& input, const TimeUnit& time) {
    // Must come first, since drawSelf may rely on the parameters and GL objects set up here.
    prepareForFrame(time);
    return drawSelf(input, time);
}

bool RenderPass::hasAnimation() { return false; }

}  // namespace Tolvane::Core
