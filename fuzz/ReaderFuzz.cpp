// Feeds arbitrary bytes to the template description readers: format detection and each of the
// three readers, with the queries that walk what they read. Nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Render/Import/Bodymovin/BM_ConfigUtils.h"
#include "Render/Import/Model/ConfigUtils.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Import/ZE1/ZE1_ConfigUtils.h"
#include "Render/Import/ZE2/ZE2_ConfigUtils.h"
#include "Render/Log/corelog/ZELog.h"

using namespace Tolvane::Core;

namespace {

void exercise(ConfigUtils* reader) {
    if (!reader) return;
    reader->getDuration();
    reader->configContent();
    reader->getReplaceableAsset();
    reader->getReplaceableAssetTimeRange();
    reader->getEditablePropertys();
    for (int file = -1; file < 4; ++file) reader->getRelatedAssetForFile(file);
    reader->getAssetByUIKey("photo");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (setLoggerLevel(0), true);
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Three user files, one of them a video, so dynamic templates distribute and spread.
    std::vector<ZeReplaceableAssetInfo> files(3);
    files[0].path = "a.jpg";
    files[1].path = "b.mp4";
    files[2].path = "c.jpg";

    ReaderOptions withFiles;
    withFiles.userFiles = files;
    withFiles.adaptVideo = true;
    ReaderOptions withReplacement;
    withReplacement.replaceJson = text;
    exercise(TemplateOpener::ReadText(text, withFiles).get());
    exercise(TemplateOpener::ReadText(text, withReplacement).get());
    ReaderOptions prefixed = withFiles;
    prefixed.prefixNames = true;
    ZE1_ConfigUtils ze1(text, prefixed);
    exercise(&ze1);
    exercise(ze1.clone().get());
    exercise(ZE2_ConfigUtils::CreateConfigUtils(text, prefixed).get());
    BM_ConfigUtils bodymovin(text, false);
    exercise(&bodymovin);
    return 0;
}
