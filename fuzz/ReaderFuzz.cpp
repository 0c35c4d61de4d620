// Feeds arbitrary bytes to the template description readers: format detection and each of the
// three readers, with the queries that walk what they read; what the ZE2 reader accepts is then
// built into a render tree without a GL context (a normal template through the render context,
// a dynamic one through the template constructor on a blank render context), and so is what the
// ZE1 and Bodymovin readers accept, and Bodymovin text layers lay their text out. Nothing may
// crash, hang or leak.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Render/Import/Bodymovin/BM_ConfigUtils.h"
#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/ConfigType.h"
#include "Render/Import/Model/ConfigUtils.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/TemplateOpener.h"
#include "Render/Import/ZE1/ZE1_ConfigUtils.h"
#include "Render/Import/ZE1/ZE1_TemplateConstructor.h"
#include "Render/Import/ZE2/ZE2_ConfigUtils.h"
#include "Render/Import/ZE2/ZE2_TemplateConstructor.h"
#include "Render/Log/corelog/ZELog.h"
#include "Render/Sources/TextSourceProvider.h"
#include "Render/Text/TextBuilder.h"
#include "Render/Tree/Layers/RenderTextLayer.h"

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

// An empty template folder of this process (a folder that does not exist makes the Config
// invalid, and nothing would be built), ending in "/".
const std::string& emptyFolder() {
    static const std::string path = [] {
        char name[] = "/tmp/tolvane-reader-fuzz-XXXXXX";
        const char* made = mkdtemp(name);
        if (made == nullptr) std::abort();
        return std::string(made) + "/";
    }();
    return path;
}

// Builds what the ZE2 reader accepted. The folder is empty, so every asset file is missing and
// the trees hold solids, compositions and layers only.
void build(std::unique_ptr<ConfigUtils> reader) {
    if (!reader || !reader->isValid()) return;
    const int type = reader->getTemplateType();
    Config config(emptyFolder(), ConfigTypeZE2, std::move(reader));
    if (!config.isValid()) return;
    if ((type & TemplateTypeDynamic) == 0) {
        RenderContext context(&config, false, 0u, -1);
        return;
    }
    Config canvas(16, 16, 25.0, 25, "main", TemplateTypeBlank);
    RenderContext context(&canvas, false, 0u, -1);
    ZE2_TemplateConstructor constructor(&context, &config);
}

// The same for what the ZE1 reader accepted.
void buildZE1(const std::string& text) {
    auto reader = std::make_unique<ZE1_ConfigUtils>(text, ReaderOptions());
    if (!reader->isValid()) return;
    const int type = reader->getTemplateType();
    Config config(emptyFolder(), ConfigTypeZE1, std::move(reader));
    if (!config.isValid()) return;
    if ((type & TemplateTypeDynamic) == 0) {
        RenderContext context(&config, false, 0u, -1);
        return;
    }
    Config canvas(16, 16, 25.0, 25, "main", TemplateTypeBlank);
    RenderContext context(&canvas, false, 0u, -1);
    ZE1_TemplateConstructor constructor(&context, &config);
}

// Builds what the Bodymovin reader accepted, without drawing; the top-level text layers lay
// their Source Text out (shaping and placement need no GL context) at two times.
void buildBodymovin(const std::string& text) {
    auto reader = std::make_unique<BM_ConfigUtils>(text, false);
    if (!reader->isValid()) return;
    Config config(emptyFolder(), ConfigTypeBodymovin, std::move(reader));
    if (!config.isValid()) return;
    RenderContext context(&config, false, 0u, -1);
    for (RenderLayer* layer : context.layers()) {
        auto* textLayer = dynamic_cast<RenderTextLayer*>(layer);
        if (textLayer == nullptr || !textLayer->provider()) continue;
        TextSourceProvider& provider = *textLayer->provider();
        for (double seconds : {0.0, 0.5}) {
            provider.handleTextDocChanged(TimeUnit(seconds, 25.0));
            std::vector<TextBuilder::LayoutData3> records;
            float fontSize = 0.0f;
            provider.getTextBuilder()->layout(records, fontSize);
        }
    }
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
    build(ZE2_ConfigUtils::CreateConfigUtils(text, ReaderOptions()));
    buildZE1(text);
    BM_ConfigUtils bodymovin(text, false);
    exercise(&bodymovin);
    buildBodymovin(text);
    return 0;
}
