/*
 * Probes a template folder for its description file and reports the file's format, its path and
 * whether it is packed. An empty folder name or an unlisted config type gives a result with none
 * of these filled in.
 */
#include "tolvane/TLTemplateDescriptionFile.h"

#include "Render/Foundation/FileCodec.h"
#include "Render/Import/TemplateDescriptionFile.h"

TLTemplateDescriptionFile TLTemplateDescriptionFile::find(const std::string& folder) {
    TLTemplateDescriptionFile result;
    if (folder.empty()) return result;
    // The probe is given a folder ending in a slash: "a/b" becomes "a/b/".
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    std::string path;
    const Tolvane::Core::ConfigType type =
        Tolvane::Core::TemplateDescriptionFile::Probe(base, path);
    switch (type) {
        case Tolvane::Core::ConfigTypeZE2:
            result.format = "ZE2";
            break;
        case Tolvane::Core::ConfigTypeZE1:
            result.format = "ZE1";
            break;
        case Tolvane::Core::ConfigTypeNone:
            return result;
        case Tolvane::Core::ConfigTypeBodymovin:
            result.format = "Bodymovin";
            break;
        default:
            return result;
    }
    result.path = path;
    result.packed = FileCodec::getFileCodecVersion(path) != FileCodecVersion::Plain;
    return result;
}
