/*
 * Turns an absolute path into a loaded library, stopping at the first of three checks that fails:
 * the form of the path, the type of the file, the load itself.
 */
#include "Camera/RuntimeLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

#include "Render/Common/RegularFile.h"
#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

void* RuntimeLibrary::open(const std::string& path, const char* what) {
    if (path.empty() || path[0] != '/') {
        ZELogError("%s refused: '%s' is not an absolute path", what, path.c_str());
        return nullptr;
    }
    // Opened without blocking and checked on the descriptor: a pipe or a device is refused here.
    const int file = RegularFile::openForReading(path, what);
    if (file < 0) {
        ZELogError("%s refused: '%s' is not a readable regular file", what, path.c_str());
        return nullptr;
    }
    ::close(file);
    // RTLD_NOW resolves the library's undefined symbols here, so a missing function fails this
    // call and not a later one in mid-use.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* why = dlerror();
        ZELogError("%s '%s' did not load: %s", what, path.c_str(),
                   why != nullptr ? why : "unknown error");
    }
    return library;
}

}  // namespace Tolvane::Core
