// The compositor's export: reads the used range of the input video, draws each output frame
// through the output transform at the output size, lays the watermarks over it, mixes the input's
// sound with the music segments, and encodes H.264 + AAC (44100 Hz stereo) into an MP4 with the
// index at the front and the description metadata. Output frames lie on the grid k / frameRate
// and show the input frame on screen at range.start + k / frameRate; the file lasts exactly the
// range's duration. The pass-through preset copies the input's streams instead when that leaves
// the output unchanged (see ExportPreset.h).
//
// The output appears only when complete: a failed or cancelled export leaves nothing at the
// output path. run() is synchronous; cancel and progress may be used from other threads.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "RenderPlatforms/Linux/Services/Compositor/CompositorSettings.h"
#include "RenderPlatforms/Linux/Services/Compositor/ExportPreset.h"

namespace Tolvane::Core {

enum class ExportStatus {
    Completed,
    Failed,
    Cancelled,
    // Failed in a way that re-encoding the input frame by frame may get round: the stream copy
    // was refused, or a failure injected by a test.
    FailedRetryable,
};

class CompositionExporter {
public:
    // Progress in [0, 1], called on the exporting thread.
    using Progress = std::function<void(double)>;

    // why, when given, takes the reason an export that fails fails for ("cannot read in.mp4:
    // cannot open the video decoder: Resource temporarily unavailable"), also logged.
    static ExportStatus run(const CompositorSettings& settings, int preset,
                            const std::atomic<bool>* cancel = nullptr,
                            const Progress& progress = Progress(), std::string* why = nullptr);

    // True when the pass-through preset may copy the input's streams for these settings.
    static bool copiesStreams(const CompositorSettings& settings);

    // Tests: the next `count` runs fail with the status given, without writing anything.
    static void injectFailureForTesting(ExportStatus status, int count);

private:
    static ExportStatus encode(const CompositorSettings& settings, ExportPreset preset,
                               const std::atomic<bool>* cancel, const Progress& progress,
                               std::string& why);
};

}  // namespace Tolvane::Core
