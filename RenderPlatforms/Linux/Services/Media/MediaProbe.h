// The FFmpeg MediaInfoProvider: opens the file's container (local files only) and reads its
// track descriptions. No picture is decoded. Installed as the engine's platform probe when the
// library loads.
#pragma once

#include "Render/Sources/MediaInfoProvider.h"

namespace Tolvane::Core {

class MediaProbe : public MediaInfoProvider {
public:
    bool probe(const std::string& path, MediaInfo& info) override;
    // Why the last probe failed when the file had no part in it ("FFmpeg cannot be loaded: ...");
    // empty when it succeeded or the file could not be read as media.
    const std::string& failure() const { return mFailure; }

private:
    std::string mFailure;
};

}  // namespace Tolvane::Core
