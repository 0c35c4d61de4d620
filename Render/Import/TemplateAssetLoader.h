// The one step from a template's asset rows to the sources of a render tree, shared by the ZE2
// template constructors and RenderContext::loadTemplateAsset (ZE1 assets). Media assets take the
// file chosen by the application (the user file paired with a replaceable asset by position, or
// the file set for the asset's key, which wins) or else the template's own file; every
// template-given name goes through the template path resolver, so nothing outside the template
// folder is opened. Compositions, solids: from the row. Text assets are skipped with a warning
// until text sources exist.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "Render/Common/TemplatePathResolver.h"

namespace Tolvane::Core {

class Config;
class RenderManager;
class TextSourceProvider;
struct TemplateAsset;

class TemplateAssetLoader {
public:
    // The asset rows' kinds.
    static constexpr int kAssetMedia = 1;
    static constexpr int kAssetComposition = 3;
    static constexpr int kAssetSolid = 4;
    static constexpr int kAssetText = 6;

    // How the application's user files (Config::replaceableAssetInfos) reach the assets.
    enum class UserFiles {
        // The i-th user file goes to the i-th replaceable asset.
        ByPosition,
        // Only the files set per asset key count: a dynamic ZE1 template lays its user files out
        // over its own compositions, so its placeholders keep their own media.
        ByKeyOnly,
    };

    // Neither is owned; both must outlive the loader.
    TemplateAssetLoader(RenderManager* manager, Config* config,
                        UserFiles userFiles = UserFiles::ByPosition);

    // Makes the source of one row under the row's key; its id, or empty when nothing was made
    // (a refused or missing file, a taken key, an invalid tree, an unbuilt kind). A source
    // without a size of its own takes the row's. A text row gets a provider of its own that
    // steps at the render manager's frame rate.
    std::string load(const TemplateAsset& asset);
    // The text source of a text row over the provider (shared with it); empty when no source was
    // made (no provider, a taken key, an invalid tree).
    std::string loadText(const TemplateAsset& asset,
                         const std::shared_ptr<TextSourceProvider>& provider);

private:
    std::string loadMedia(const TemplateAsset& asset);
    // A source without a size of its own takes the row's.
    void takeRowSize(const std::string& id, const TemplateAsset& asset);

    RenderManager* mManager;
    TemplatePathResolver mResolver;
    // Asset key to the file the application chose for it.
    std::map<std::string, std::string> mUserFiles;
};

}  // namespace Tolvane::Core
