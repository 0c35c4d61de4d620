// How a description reader reads its text: one set of named options in place of constructors
// told apart by the order of their flags.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Render/Import/Model/ZeReplaceableAssetInfo.h"

namespace Tolvane::Core {

struct ReaderOptions {
    // Read only the metadata (no compositions, assets or user files).
    bool metadataOnly = false;
    // Put the reader's prefix in front of asset keys and composition names, so that several
    // templates can share one render tree's registries.
    bool prefixNames = false;
    // The user files a dynamic template is laid out for; unset leaves the template unlaid.
    std::optional<std::vector<ZeReplaceableAssetInfo>> userFiles;
    // A replacement description whose elements are the user files (TemplateOpener reads it with
    // the template's kind; one that cannot be read gives no user files). Takes the place of
    // userFiles when set.
    std::optional<std::string> replaceJson;
    // Dynamic templates fit their videos to the lengths of the user files.
    bool adaptVideo = false;
};

}  // namespace Tolvane::Core
