/*
 * A rename is tried first, and only its cross-device error leads to the copy. The source is
 * unlinked last, once the staged copy has been committed.
 */
#include "RenderPlatforms/Linux/Services/Player/FilePlacement.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "Render/Log/corelog/ZELog.h"
#include "RenderPlatforms/Linux/Services/Media/StagedFile.h"

namespace Tolvane::Core {

bool FilePlacement::move(const std::string& from, const std::string& to) {
    if (from == to) return true;
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    // EXDEV means the two paths lie on different file systems, where rename cannot work; another
    // error ends the move here.
    if (errno != EXDEV) {
        ZELogError("FilePlacement: cannot move %s to %s: %s", from.c_str(), to.c_str(),
                   std::strerror(errno));
        return false;
    }
    StagedFile staged;
    if (!staged.begin(to)) return false;
    {
        // The block closes both streams before commit() runs. The flush comes before the test, so
        // that a write error still waiting in the buffer is seen.
        std::ifstream in(from, std::ios::binary);
        std::ofstream out(staged.stagingPath(), std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        out.flush();
        if (!in || !out) {
            ZELogError("FilePlacement: cannot copy %s to %s", from.c_str(), to.c_str());
            staged.discard();
            return false;
        }
    }
    if (!staged.commit()) return false;
    unlink(from.c_str());
    return true;
}

}  // namespace Tolvane::Core
