/*
 * Forwards scratch-file requests to whichever maker currently sits in one process-wide slot; with
 * the slot empty, a request yields an empty path instead of a file.
 */
#include "Render/Foundation/PrivateTempFile.h"

#include "Render/Foundation/ServiceSlot.h"

namespace Tolvane::Core {

namespace {
ServiceSlot<PrivateTempFileFn> gMaker{"private temporary folder"};
}  // namespace

PrivateTempFileFn PrivateTempFile::Install(PrivateTempFileFn maker) {
    return gMaker.install(maker);
}

std::string PrivateTempFile::Create(const std::string& prefix, const std::string& suffix) {
    PrivateTempFileFn maker = gMaker.require("no scratch file made");
    return maker != nullptr ? maker(prefix, suffix) : std::string();
}

}  // namespace Tolvane::Core
