// Base of everything in the render tree that draws with parameters: layers (and through them
// compositions), effects, layer styles, mask renderers, shape painters, the compositing and
// blend passes and the utility passes. Gives each a root group of named parameter streams whose
// match name is the pass's name, a size that defaults to its parent layer's, and the drawing
// protocol draw = prepareForFrame then drawSelf. The parent is seen through RenderPassOwner,
// which layers implement.
//
// Override drawSelf to draw; prepareForFrame for time-dependent parameters and per-frame GL
// state; unprepare (and the destructor) to release GL objects, which the next prepareForFrame
// recreates. drawSelf's result tells the caller that a picture was produced in the current
// destination. Passes are driven from the drawing thread of their tree.
#pragma once

#include <memory>
#include <string>

#include "Render/Common/JsonAllocator.h"
#include "Render/Foundation/Properties/NamedStreamCollector.h"
#include "Render/Foundation/TimeUnit.h"
#include "Render/GPU/GLTexture.h"

namespace Tolvane::Core {

class Config;
class RenderPassOwner;

class RenderPass : public NamedStreamCollector {
public:
    // A size of 0 x 0 follows the parent layer's size. The root group is named (match name)
    // after the pass, with an empty display name.
    RenderPass(RenderPassOwner* parent, std::string name, int width, int height);
    // The copy has a new, empty root group with the same names, the same size and parent.
    RenderPass(const RenderPass& other);
    RenderPass& operator=(const RenderPass&) = delete;
    ~RenderPass() override;

    // Draws nothing and returns false.
    virtual bool drawSelf(const std::shared_ptr<GLTexture>& input, const TimeUnit& time);
    virtual void setParent(RenderPassOwner* parent);
    // Called after the template's content has been built.
    virtual void contentLoaded();
    virtual void unprepare();
    virtual void prepareForFrame(const TimeUnit& time);
    virtual void loadFromJson(const JsonValue& value, Config* config);
    // Own size, or the parent's when it is 0. Scaled sizes are the pixel sizes at the tree's
    // resolution ratio; a pass without a parent reports its own size either way.
    virtual int width(bool scaled) const;
    virtual int height(bool scaled) const;
    virtual void setSize(int width, int height);
    // prepareForFrame, then drawSelf.
    virtual bool draw(const std::shared_ptr<GLTexture>& input, const TimeUnit& time);
    virtual bool hasAnimation();

    RenderPassOwner* parent() const { return mParent; }
    // The match name of the root group.
    const std::string& passName() const { return mStreamGroup->matchName(); }

protected:
    int32_t mWidth;
    int32_t mHeight;
    RenderPassOwner* mParent;
};

}  // namespace Tolvane::Core
