// Builds ZE1 templates from arbitrary bytes into render trees without a GL context: the input is
// a config.json, optionally followed by the line "#data" and the text of the data file "d.json"
// that its members may name (per-frame transforms, remaps, focal lengths, masks, styles, effect
// parameters and the text descriptions of text assets). Both are written into a scratch template
// folder, read by the ZE1 reader and built by the render context (a dynamic template by the ZE1
// template constructor on a blank render context). Nothing may crash, hang or leak.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "Render/Import/Model/Config.h"
#include "Render/Import/Model/ConfigType.h"
#include "Render/Import/Model/TemplateType.h"
#include "Render/Import/ReaderOptions.h"
#include "Render/Import/RenderContext.h"
#include "Render/Import/ZE1/ZE1_ConfigUtils.h"
#include "Render/Import/ZE1/ZE1_TemplateConstructor.h"
#include "Render/Log/corelog/ZELog.h"

using namespace Tolvane::Core;

namespace {

// The scratch template folder of this process, ending in "/".
const std::string& folder() {
    static const std::string path = [] {
        char name[] = "/tmp/tolvane-ze1-fuzz-XXXXXX";
        const char* made = mkdtemp(name);
        if (made == nullptr) std::abort();
        const std::string root = std::string(made) + "/";
        if (mkdir((root + "datas").c_str(), 0700) != 0) std::abort();
        return root;
    }();
    return path;
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (setLoggerLevel(0), true);
    (void)quiet;
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::string marker = "\n#data\n";
    const size_t split = input.find(marker);
    const std::string text = split == std::string::npos ? input : input.substr(0, split);
    const std::string dataFile =
        split == std::string::npos ? std::string() : input.substr(split + marker.size());
    writeFile(folder() + "config.json", text);
    writeFile(folder() + "datas/d.json", dataFile);

    auto reader = std::make_unique<ZE1_ConfigUtils>(text, ReaderOptions());
    if (!reader->isValid()) return 0;
    const int type = reader->getTemplateType();
    Config config(folder(), ConfigTypeZE1, std::move(reader));
    if (!config.isValid()) return 0;
    if ((type & TemplateTypeDynamic) == 0) {
        RenderContext context(&config, false, 0u, -1);
        return 0;
    }
    Config canvas(16, 16, 25.0, 25, "main", TemplateTypeBlank);
    RenderContext context(&canvas, false, 0u, -1);
    ZE1_TemplateConstructor constructor(&context, &config);
    return 0;
}
