/*
 * Picks a template folder's description file by name alone, then reads its text in a separate
 * step. Probe supplies the path that Read takes; the content is not checked against the format.
 */
#include "Render/Import/TemplateDescriptionFile.h"

#include "Render/Foundation/FileCodec.h"
#include "Render/Foundation/FileManager.h"

namespace Tolvane::Core {

ConfigType TemplateDescriptionFile::Probe(const std::string& folder, std::string& path) {
    static const struct {
        const char* name;
        ConfigType type;
    } kFiles[] = {{"ze.json", ConfigTypeZE2}, {"config.json", ConfigTypeZE1}, {"data.json", ConfigTypeBodymovin}};
    for (const auto& file : kFiles) {
        // Plain concatenation, hence the slash the folder must end in: "t" would probe "tze.json".
        std::string candidate = folder + file.name;
        if (FileManager::exist(candidate)) {
            path = candidate;
            return file.type;
        }
    }
    path.clear();
    return ConfigTypeNone;
}

bool TemplateDescriptionFile::Read(const std::string& path, std::string& text) {
    FileCodec codec(FileCodec::getFileCodecVersion(path));
    if (!codec.decodePack(path)) return false;
    text = codec.takeData();
    return true;
}

}  // namespace Tolvane::Core
