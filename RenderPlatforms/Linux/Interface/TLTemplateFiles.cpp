/*
 * Passes on the core file table's fixed file names, its lookup folders and the names that read a
 * given file, so that callers need not include core headers.
 */
#include "tolvane/TLTemplateFiles.h"

#include "Render/Common/TemplateFileTable.h"

using Tolvane::Core::TemplateFileTable;

std::vector<std::string> TLTemplateFiles::fixedFiles() { return TemplateFileTable::FixedFiles(); }

std::vector<std::string> TLTemplateFiles::lookupFolders() {
    return {std::string(), TemplateFileTable::kAssetFolder, TemplateFileTable::kDataFolder};
}

std::vector<std::string> TLTemplateFiles::namesReading(const std::string& fileName) {
    return TemplateFileTable::NamesReading(fileName);
}
