/*
 * Turns a template's asset rows into sources of the render manager. The constructor first settles
 * which user file belongs to which asset key; load then branches on the row's kind, and media rows
 * look that table up before falling back to the template's own files. Template-given file names
 * pass through the path resolver, and one refused name drops the whole row. Sources are registered
 * with the manager and handed around by id, so later steps fetch them again through that id.
 */
#include "Render/Import/TemplateAssetLoader.h"

#include <utility>
#include <vector>

#include "Render/Common/TemplateFileTable.h"
#include "Render/Foundation/Math/ColorT.h"
#include "Render/Foundation/Math/Vec2T.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/TemplateAsset.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/AVFileType.h"
#include "Render/Sources/AVSource.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Tree/Compositions/RenderManager.h"

namespace Tolvane::Core {

namespace {

// Image sequences longer than this (over an hour at 25 fps) are refused rather than listed.
constexpr int kMaxSequenceFrames = 100000;

// The files of an image sequence of count frames named after name: base_i.ext in the asset
// folder (TemplateFileTable::SequenceFrame), each through the resolver; empty when any is
// refused.
std::vector<std::string> sequenceFiles(const TemplatePathResolver& resolver,
                                       const std::string& name, int count) {
    if (count > kMaxSequenceFrames) {
        ZELogWarn("Image sequence '%s' of %d files refused (at most %d)", name.c_str(), count,
                  kMaxSequenceFrames);
        return {};
    }
    std::vector<std::string> files;
    // The cast needs a count that is not negative; loadMedia comes here only with 2 or more.
    files.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::string path = resolver.resolve(TemplateFileTable::SequenceFrame(name, i),
                                            TemplateFileTable::kAssetFolder);
        // One refused frame discards the frames gathered so far, so a sequence never plays with a
        // gap.
        if (path.empty()) return {};
        files.push_back(std::move(path));
    }
    return files;
}

}  // namespace

TemplateAssetLoader::TemplateAssetLoader(RenderManager* manager, Config* config,
                                         UserFiles userFiles)
    : mManager(manager),
      mResolver(config != nullptr ? config->resolver() : TemplatePathResolver(std::string())) {
    // Without a config the user file table stays empty, and the resolver was built on an empty
    // folder.
    if (config == nullptr) return;
    if (userFiles == UserFiles::ByPosition) {
        const std::vector<TemplateAsset> replaceable = config->replaceableAssets();
        const std::vector<ZeReplaceableAssetInfo>& infos = config->replaceableAssetInfos();
        // The shorter list ends the pairing: with three replaceable assets and two files, the
        // third asset gets no entry here.
        for (size_t i = 0; i < replaceable.size() && i < infos.size(); ++i) {
            mUserFiles[replaceable[i].key] = infos[i].path;
        }
    }
    // Runs after the pairing by position so that a file set for a key overwrites it. An empty path
    // set here overwrites it too, and loadMedia then uses the template's own file.
    for (const auto& entry : config->assetFiles()) mUserFiles[entry.first] = entry.second;
}

std::string TemplateAssetLoader::load(const TemplateAsset& asset) {
    if (mManager == nullptr) return std::string();
    std::string id;
    switch (asset.sourceType) {
        case kAssetMedia: {
            id = loadMedia(asset);
            // A medium that could not be made or read leaves its layers empty: noted for the
            // application's summary.
            const AVSource* made = id.empty() ? nullptr : mManager->source(id);
            // A source can exist under its id and still be invalid. It is noted as missing, yet
            // its id is returned and it still takes the row's size below.
            if (made == nullptr || !made->isValid())
                mManager->noteMissingMedia(asset.name.empty() ? asset.key : asset.name);
            break;
        }
        case kAssetComposition:
            id = mManager->createCompSource(mManager->comp(asset.name), asset.key, asset.assetJson);
            break;
        case kAssetSolid:
            // A solid has no size but the asset's: without one there is nothing to draw.
            if (asset.width <= 0 || asset.height <= 0) {
                ZELogWarn("Solid '%s' has no size; no source", asset.key.c_str());
                break;
            }
            id = mManager->createSolidSource(ColorT<float>(asset.name), asset.width, asset.height,
                                             asset.key, asset.assetJson);
            break;
        case kAssetText:
            // Returns directly because loadText has already applied the row's size.
            return loadText(asset, std::make_shared<TextSourceProvider>(nullptr, 0.0));
        default:
            break;
    }
    if (id.empty()) return id;
    takeRowSize(id, asset);
    return id;
}

std::string TemplateAssetLoader::loadText(const TemplateAsset& asset,
                                          const std::shared_ptr<TextSourceProvider>& provider) {
    if (mManager == nullptr) return std::string();
    const std::string id = mManager->createTextSource(provider, asset.key, asset.assetJson);
    if (!id.empty()) takeRowSize(id, asset);
    return id;
}

void TemplateAssetLoader::takeRowSize(const std::string& id, const TemplateAsset& asset) {
    AVSource* source = mManager->source(id);
    // One zero side is enough to replace both: a source of 0 x 50 in a row of 200 x 100 becomes
    // 200 x 100.
    if (source != nullptr && (source->width(false) == 0 || source->height(false) == 0)) {
        source->setSize(Vec2i(asset.width, asset.height));
    }
}

std::string TemplateAssetLoader::loadMedia(const TemplateAsset& asset) {
    // Presets come before the user's choice: a row that has them returns from this block and never
    // looks at mUserFiles.
    if (!asset.preset.empty()) {
        std::vector<std::string> files;
        for (const std::string& preset : asset.preset) {
            std::string path = mResolver.resolve(preset);
            if (path.empty()) break;
            files.push_back(std::move(path));
        }
        // The loop stops at the first refused file, so a shorter list means refusal: with three
        // presets and the second refused, 1 differs from 3.
        if (files.size() != asset.preset.size()) {
            ZELogWarn("Asset '%s': a preset file is refused", asset.key.c_str());
            return std::string();
        }
        if (asset.num >= 2) {
            return mManager->createImageSequenceSource(files, asset.key, asset.fps,
                                                       asset.assetJson);
        }
        // A row of fewer than two frames uses the first preset only, though all of them had to
        // resolve.
        return mManager->createAVFileSource(files.front(), asset.key, asset.fps, asset.assetJson,
                                            true);
    }

    const auto user = mUserFiles.find(asset.key);
    // A chosen file is final: if no source can be made from it, the empty id is returned and the
    // template's own file is not tried.
    if (user != mUserFiles.end() && !user->second.empty()) {
        std::string id =
            mManager->createAVFileSource(user->second, asset.key, 0.0, asset.assetJson, true);
        AVSource* source = id.empty() ? nullptr : mManager->source(id);
        // Only a valid video gets its volume set to 1. The attributes are read, changed and
        // written back whole, which keeps their other fields.
        if (source != nullptr && source->isValid() && source->fileType() == kAVFileTypeVideo) {
            ZeReplaceableAssetInfo info = source->sourceExtraAttribute();
            info.volume = 1.0f;
            source->setSourceExtraAttribute(info);
        }
        return id;
    }
    // A num of 0 or 1 means a single file under the asset's plain name; from 2 on, the name is
    // expanded into numbered frames.
    if (asset.num < 2) {
        const std::string path = mResolver.resolve(asset.name, TemplateFileTable::kAssetFolder);
        if (path.empty()) return std::string();
        return mManager->createAVFileSource(path, asset.key, asset.fps, asset.assetJson, true);
    }
    const std::vector<std::string> files = sequenceFiles(mResolver, asset.name, asset.num);
    if (files.empty()) return std::string();
    return mManager->createImageSequenceSource(files, asset.key, asset.fps, asset.assetJson);
}

}  // namespace Tolvane::Core
