// The per-tree stack of render destinations; its top is where passes draw. With an empty stack
// drawing goes to the default framebuffer 0.
#pragma once

#include <deque>
#include <memory>

#include "Render/GPU/GLRenderDestination.h"

namespace Tolvane::Core {

class GLFrameBufferManager {
public:
    // Pushes the destination; the old top forgets that it is bound, so it is bound again when
    // it is on top once more.
    void pushDestination(std::shared_ptr<GLRenderDestination> destination);
    // Removes and returns the top (marked unbound); empty when the stack is empty.
    std::shared_ptr<GLRenderDestination> popDestination();
    std::shared_ptr<GLRenderDestination> currentDestination() const;
    // Binds the top (clearing when asked); with an empty stack binds framebuffer 0 only.
    void useCurrentDestination(bool clear);

    size_t depth() const { return mDestinations.size(); }

private:
    std::deque<std::shared_ptr<GLRenderDestination>> mDestinations;
};

}  // namespace Tolvane::Core
