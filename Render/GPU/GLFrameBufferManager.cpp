/*
 * Keeps a stack of render destinations and binds the top one on request. Pushing and popping only
 * mark destinations as unbound and never bind the new top, so useCurrentDestination must be called
 * after either before drawing goes on.
 */
#include "Render/GPU/GLFrameBufferManager.h"

#include <utility>

#include "Render/GPU/Driver.h"

namespace Tolvane::Core {

void GLFrameBufferManager::pushDestination(std::shared_ptr<GLRenderDestination> destination) {
    if (!mDestinations.empty() && mDestinations.back()) mDestinations.back()->unbind();
    mDestinations.push_back(std::move(destination));
}

std::shared_ptr<GLRenderDestination> GLFrameBufferManager::popDestination() {
    if (mDestinations.empty()) return nullptr;
    std::shared_ptr<GLRenderDestination> top = std::move(mDestinations.back());
    mDestinations.pop_back();
    if (top) top->unbind();
    return top;
}

std::shared_ptr<GLRenderDestination> GLFrameBufferManager::currentDestination() const {
    return mDestinations.empty() ? nullptr : mDestinations.back();
}

void GLFrameBufferManager::useCurrentDestination(bool clear) {
    // A null entry on top counts as no destination. Framebuffer 0 is then bound and the clear
    // request is dropped.
    if (mDestinations.empty() || !mDestinations.back()) {
        Driver::GL()->glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    mDestinations.back()->bind(clear);
}

}  // namespace Tolvane::Core
