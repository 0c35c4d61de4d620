// A render manager bound to a template: constructing one builds the tree that the Config
// describes, and it keeps which source shows each replaceable asset and binds the tree's output
// around reading a frame back. Built, drawn and destroyed on the thread that owns its GL context.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Render/Tree/Compositions/RenderManager.h"

namespace Tolvane::Core {

class AVSource;
class Config;

class RenderContext : public RenderManager {
public:
    // With a GL context: the decode cache (when the settings switch it on) is made, the template
    // loaded and the cache started. A failed load leaves the tree invalid with duration 0.
    RenderContext(Config* config, void* glContext, bool flip, unsigned int outputTexture,
                  int outputFramebuffer);
    // The same without a GL context and without a decode cache.
    RenderContext(Config* config, bool flip, unsigned int outputTexture, int outputFramebuffer);
    ~RenderContext() override = default;

    // Builds the tree from the Config: true for a blank canvas (nothing to build) and a normal
    // ZE2, ZE1 or Bodymovin template that was built; false for a missing or invalid Config and for
    // the kinds that are not built yet (dynamic templates), with a log line.
    bool loadTemplate();

    using RenderManager::draw;
    void draw() override;

    // Bind and unbind the tree's output destination (the custom output when one was given at
    // construction, else the main composition's own) around presenting or reading a frame.
    void beginReadContent();
    void endReadContent();

    // Makes the sources of a ZE1 template's assets in the manager, in key order, through the
    // shared asset step; the ids made. Empty for a Config not read by the ZE1 reader.
    static std::vector<std::string> loadTemplateAsset(RenderManager* manager, Config* config);

    // Applies the Config's replacement description: the dynamic form through its own pass, every
    // other template as the render manager does.
    std::vector<ReplaceOutcome> handleConfigReplaceJson(const ReplaceTextPainter& painter);

    // Replaceable-asset key to the source registered under it (null when none).
    const std::map<std::string, AVSource*>& getReplaceSourceMap() const { return mReplaceSources; }

private:
    void loadOrInvalidate();

    std::map<std::string, AVSource*> mReplaceSources;
};

}  // namespace Tolvane::Core
