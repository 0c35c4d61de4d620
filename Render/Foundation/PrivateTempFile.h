// New files in the process's private temporary folder, for engine code below the platform that
// must write a scratch file (a text picture drawn for a replacement). The platform installs the
// maker (on Linux TempDirectory's, through a static registrar); without one no file is made.
#pragma once

#include <string>

namespace Tolvane::Core {

// Creates an empty file named prefix + a unique part + suffix in the private folder and returns
// its path; empty on failure.
using PrivateTempFileFn = std::string (*)(const std::string& prefix, const std::string& suffix);

class PrivateTempFile {
public:
    // Installs the maker and returns the one it replaces; null uninstalls.
    static PrivateTempFileFn Install(PrivateTempFileFn maker);
    // A new empty file of the private folder; empty, with an error line, when no maker is
    // installed or the file cannot be made.
    static std::string Create(const std::string& prefix, const std::string& suffix);
};

}  // namespace Tolvane::Core
