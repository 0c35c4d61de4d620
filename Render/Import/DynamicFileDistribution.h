// Lays a dynamic template's user files out over its entrance, segments and exit: which slot each
// file fills, in which order the segments repeat and how long the result is. Shared by the ZE1
// and ZE2 readers, which describe their compositions with `Part` records and map the slots back.
//
// The walk: the entrance takes its files first; then the segments are visited cyclically, each
// taking as many files as it has replace sources, until only the exit's files remain; the tail
// that no segment fits exactly goes to the first segment with exactly the remaining count, or
// one file at a time to the single-source segments. With the adapt flag, a run of videos may be
// spread over consecutive single-source segments, one piece of the video per segment.
//
// Downloaded templates can make the walks endless (segments without length, pieces that do not
// advance the video time), so every loop here ends when a full cycle places nothing or the video
// time does not advance, spreading places at most kMaxSpreadPieces pieces, and the walks take at
// most kMaxSpreadVisits and kMaxSteps steps.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Render/Import/Model/ZeReplaceableAssetInfo.h"

namespace Tolvane::Core {

class DynamicFileDistribution {
public:
    // Most pieces one video is cut into (a ten-minute video in half-second pieces is 1200).
    static constexpr size_t kMaxSpreadPieces = 10000;
    // Most segments visited while one video is spread, and most steps of the whole walk: real
    // templates have a few dozen segments, hostile ones could have many thousands that take
    // nothing.
    static constexpr size_t kMaxSpreadVisits = 100000;
    static constexpr size_t kMaxSteps = 1000000;
    // Clip times above this many seconds count as set.
    static constexpr double kClipThreshold = 0.001;
    // Spreading stops when the next piece would end later than this many seconds before the end.
    static constexpr double kEndMargin = 0.2;

    // One entrance, exit or segment composition.
    struct Part {
        int64_t duration = 0;     // frames
        int32_t startOffset = 0;  // frames ("offsets")
        double fps = 0.0;
        size_t sourceCount = 0;  // replace sources: the number of files it takes
        // Video spreading: whether the segment can show a piece of a video, and the piece length
        // in seconds.
        bool spreadCandidate = false;
        double pieceSeconds = 0.0;
    };

    static constexpr int kNoPart = -1;  // a file consumed without being shown
    static constexpr int kEntrance = -2;
    static constexpr int kExit = -3;

    // The slot a file fills: part (kEntrance, kExit, a segment index, or kNoPart) and the index of
    // the replace source within it.
    struct Slot {
        int part = kNoPart;
        int index = 0;
    };

    // One composition laid on the timeline, in timeline order: the entrance, then segment
    // copies, then the exit. Files [firstFile, firstFile + fileCount) are the ones it is given
    // (none: it shows its own content).
    struct Placement {
        int part = kNoPart;  // kEntrance, kExit or a segment index
        int64_t firstFile = 0;
        int64_t fileCount = 0;
        // A piece of the video firstFile spread over single-source segments: where in the
        // video it starts (seconds) and whether it is the video's last piece.
        bool piece = false;
        double clipStart = 0.0;
        bool lastPiece = false;
    };

    struct Result {
        std::vector<Slot>
            slots;  // entry n: the slot of file n (the entrance records all of its own)
        int64_t frameCount = 0;
        std::vector<Placement> placements;
        // Files consumed by video spreading without being shown.
        std::vector<int64_t> leftOut;
    };

    // The length in seconds of a user video (0 when unknown).
    using VideoLength = std::function<double(const ZeReplaceableAssetInfo&)>;

    // True for the file extensions treated as video: mp4, mov, m4a, m4v, avi and mkv, in any
    // case.
    static bool IsVideoPath(const std::string& path);

    static Result Distribute(const Part* entrance, const std::vector<Part>& segments,
                             const Part* exit, const std::vector<ZeReplaceableAssetInfo>& files,
                             bool adapt, const VideoLength& videoLength);
};

}  // namespace Tolvane::Core
