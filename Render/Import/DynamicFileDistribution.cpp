/*
 * Deals a list of user files out to the entrance, the segments and the exit of a dynamic template,
 * and adds up the resulting length in frames. The entrance's files come first and the exit's are
 * held back; the segments are cycled through until the files between are used up. With adaptation
 * on, a video may instead be cut into pieces shown by several single-source segments. Slots record
 * which part and source a file goes to, placements record what each part shows in playing order,
 * and one running position becomes the frame count.
 */
#include "Render/Import/DynamicFileDistribution.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string>
#include <utility>

#include "Render/Log/corelog/ZELog.h"

namespace Tolvane::Core {

namespace {

// Frame positions add template-given lengths; saturate instead of overflowing.
int64_t addFrames(int64_t pos, int64_t add) {
    // On overflow the sign of the added value tells the direction, so a huge positive length stays
    // at the maximum instead of wrapping to a negative position.
    int64_t sum = 0;
    if (__builtin_add_overflow(pos, add, &sum)) {
        return add > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    return sum;
}

int64_t partLength(const DynamicFileDistribution::Part& part) {
    // A part with start offset 5 and duration 100 moves the position on by 105 frames.
    return addFrames(part.startOffset, part.duration);
}

using Run = std::pair<size_t, size_t>;  // first and last index of consecutive video files

std::vector<Run> videoRuns(const std::vector<ZeReplaceableAssetInfo>& files) {
    std::vector<Run> runs;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!DynamicFileDistribution::IsVideoPath(files[i].path)) continue;
        // A video right after the last run extends it; a gap starts a new one. Image, mp4, mov,
        // image, mp4 gives the runs (1, 2) and (4, 4), in ascending order, which the search in
        // Distribute relies on.
        if (!runs.empty() && runs.back().second + 1 == i)
            runs.back().second = i;
        else
            runs.emplace_back(i, i);
    }
    return runs;
}

}  // namespace

bool DynamicFileDistribution::IsVideoPath(const std::string& path) {
    size_t dot = path.rfind('.');
    // Without a dot the whole text is compared, so a bare "mp4" counts as a video. The comparison
    // ignores case.
    std::string extension = dot == std::string::npos ? path : path.substr(dot + 1);
    // The cast to unsigned char is needed because tolower is undefined for negative char values,
    // which non-ASCII paths can contain.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == "mp4" || extension == "mov" || extension == "m4a" || extension == "m4v" ||
           extension == "avi" || extension == "mkv";
}

// Example without entrance or adaptation: segments with 2 and 1 sources, an exit with 1 and 7
// files. The exit reserves one file, so the segments take files 0-1, 2, 3-4 and 5 in four steps,
// and the exit gets file 6.
DynamicFileDistribution::Result DynamicFileDistribution::Distribute(
    const Part* entrance, const std::vector<Part>& segments, const Part* exit,
    const std::vector<ZeReplaceableAssetInfo>& files, bool adapt, const VideoLength& videoLength) {
    Result result;
    const int64_t fileCount = static_cast<int64_t>(files.size());
    const std::vector<Run> runs = adapt ? videoRuns(files) : std::vector<Run>();
    const int64_t entranceFiles = entrance ? static_cast<int64_t>(entrance->sourceCount) : 0;
    const int64_t exitFiles = exit ? static_cast<int64_t>(exit->sourceCount) : 0;
    // This is negative when the exit wants more files than there are; 3 files and an exit of 5
    // give -2. The segment loop then does not run and the entrance shows nothing.
    const int64_t segmentFiles = fileCount - exitFiles;  // files left for the entrance and segments

    int64_t pos = 0;
    if (entrance) {
        for (int64_t i = 0; i < entranceFiles; ++i)
            result.slots.push_back({kEntrance, static_cast<int>(i)});
        // The entrance shows files only when the exit leaves it some.
        const int64_t shown = entranceFiles > 0 && segmentFiles >= 0
                                  ? std::min(entranceFiles, fileCount)
                                  : static_cast<int64_t>(0);
        result.placements.push_back({kEntrance, 0, shown, false, 0.0, false});
        pos = addFrames(pos, entrance->duration);  // the entrance's own start offset is not used
    }

    const size_t count = segments.size();
    const bool anySource = std::any_of(segments.begin(), segments.end(),
                                       [](const Part& p) { return p.sourceCount > 0; });
    // Without a segment that takes files there is nothing to cycle through, so this returns early
    // with no placements and only the entrance's length. It also keeps step % count below from
    // dividing by zero.
    if (count == 0 || !anySource) {
        result.frameCount = pos;
        result.placements.clear();
        return result;
    }
    const bool anySingle = std::any_of(segments.begin(), segments.end(),
                                       [](const Part& p) { return p.sourceCount == 1; });

    // Starts behind the entrance's files, so the loop is skipped when the entrance and exit
    // together already claim them all.
    int64_t next = entranceFiles;  // index of the next file
    size_t step = 0;
    size_t stalled = 0;  // main steps in a row that took no file
    while (next < segmentFiles) {
        const size_t current = step % count;
        const Part& segment = segments[current];
        const int64_t need = static_cast<int64_t>(segment.sourceCount);
        const int64_t before = next;
        bool spread = false;

        // Video spreading: the file at `next` starts (or continues) a run of videos long enough
        // for this segment's files; its pieces go to consecutive single-source segments.
        if (adapt && anySingle && need >= 1) {
            const Run* run = nullptr;
            // Runs are in ascending order, so the last one starting at or before next is the only
            // one that can contain it.
            for (const Run& candidate : runs) {
                if (static_cast<int64_t>(candidate.first) <= next) run = &candidate;
            }
            // All files this segment needs must lie in the run, which also rejects a run that
            // ended before next. With the run (1, 2) and next at 2, a need of 1 passes and a need
            // of 2 does not.
            if (run && static_cast<int64_t>(run->second) >= next + need - 1) {
                const ZeReplaceableAssetInfo& video = files[static_cast<size_t>(next)];
                double usable = 0.0;
                double time = 0.0;
                if (video.clipStart > kClipThreshold || video.clipEnd > kClipThreshold) {
                    usable = video.clipEnd - video.clipStart;
                    time = video.clipStart;
                } else {
                    usable = videoLength ? videoLength(video) : 0.0;
                }
                size_t visit = current;
                size_t visits = 0;
                size_t placed = 0;
                int firstPlaced = kNoPart;
                // Until a piece is placed, one full cycle of segments is searched; after that the
                // walk goes round again until one of the breaks ends it.
                while (placed > 0 || visits < count) {
                    if (visits == kMaxSpreadVisits) {
                        ZELogWarn("Dynamic template: spreading visited %zu segments; it ends",
                                  visits);
                        break;
                    }
                    const Part& candidate = segments[visit];
                    ++visits;
                    // Other segments are stepped over without adding to the position, yet they
                    // still count as visits.
                    if (candidate.spreadCandidate && candidate.sourceCount == 1) {
                        pos = addFrames(pos, partLength(candidate));
                        if (firstPlaced == kNoPart) firstPlaced = static_cast<int>(visit);
                        ++placed;
                        const double piece = candidate.pieceSeconds;
                        // Written as a negation so that a NaN time or piece length also counts as
                        // last and ends the spreading. An untrimmed 10 s video over 4 s pieces,
                        // with an end margin under 2 s, is shown from 0, 4 and 8 s; the third
                        // piece would end at 12 s and is marked last.
                        const bool last = !(time + piece <= usable - kEndMargin);
                        result.placements.push_back(
                            {static_cast<int>(visit), next, 1, true, time, last});
                        if (last) break;
                        // The start offset is converted from frames to seconds, so a 4 s piece
                        // with an offset of 15 frames at 30 fps moves the video on by 4.5 s.
                        const double advance =
                            piece +
                            (candidate.fps > 0.0 ? candidate.startOffset / candidate.fps : 0.0);
                        // The negated test also catches NaN; without it a zero advance would
                        // repeat the same moment until a cap is reached.
                        if (!(advance > 0.0)) {
                            ZELogWarn(
                                "Dynamic template: a video piece of %g s does not advance the "
                                "video; spreading ends",
                                advance);
                            break;
                        }
                        if (placed >= kMaxSpreadPieces) {
                            ZELogWarn(
                                "Dynamic template: video spread over %zu pieces; spreading ends",
                                placed);
                            break;
                        }
                        time += advance;
                    }
                    visit = (visit + 1) % count;
                }
                // If no segment qualified, nothing was placed, spread stays false and the files
                // are handed out in the ordinary way below.
                if (placed > 0) {
                    // One slot per file: the video's first segment; the other files of this step
                    // are consumed without being shown.
                    result.slots.push_back({firstPlaced, 0});
                    for (int64_t q = 1; q < need; ++q) {
                        result.slots.push_back({kNoPart, 0});
                        result.leftOut.push_back(next + q);
                    }
                    next += need;
                    spread = true;
                }
            }
        }

        if (!spread) {
            const int64_t remaining = segmentFiles - next;
            // A segment without sources also passes here with a need of 0: it is placed with no
            // files and its length still counts.
            if (need <= remaining) {
                for (int64_t q = 0; q < need; ++q)
                    result.slots.push_back({static_cast<int>(current), static_cast<int>(q)});
                result.placements.push_back(
                    {static_cast<int>(current), next, need, false, 0.0, false});
                pos = addFrames(pos, partLength(segment));
                next += need;
            } else {
                // The tail: the first segment that takes exactly the remaining files, else the
                // single-source segments one file at a time, else the files stay unused.
                auto exact = std::find_if(segments.begin(), segments.end(), [&](const Part& p) {
                    return static_cast<int64_t>(p.sourceCount) == remaining;
                });
                if (exact != segments.end()) {
                    const int index = static_cast<int>(exact - segments.begin());
                    for (int64_t q = 0; q < remaining; ++q)
                        result.slots.push_back({index, static_cast<int>(q)});
                    result.placements.push_back({index, next, remaining, false, 0.0, false});
                    pos = addFrames(pos, partLength(*exact));
                } else {
                    std::vector<size_t> singles;
                    for (size_t s = 0; s < count; ++s) {
                        if (segments[s].sourceCount == 1) singles.push_back(s);
                    }
                    // With 3 files left and single-source segments at indexes 0 and 2, the files
                    // go to 0, 2 and 0 again.
                    for (int64_t q = 0; !singles.empty() && q < remaining; ++q) {
                        const size_t index = singles[static_cast<size_t>(q) % singles.size()];
                        result.slots.push_back({static_cast<int>(index), 0});
                        result.placements.push_back(
                            {static_cast<int>(index), next + q, 1, false, 0.0, false});
                        pos = addFrames(pos, partLength(segments[index]));
                    }
                }
                // Ends the loop whether or not the tail found a place for the remaining files.
                next = segmentFiles;
            }
        }
        ++step;
        // Caps the walk, since the number of files and segments comes from outside.
        if (step == kMaxSteps) {
            ZELogWarn("Dynamic template: distribution took %zu steps; it ends", step);
            break;
        }
        // Segments without replace sources take no file; a full cycle of them ends the walk.
        stalled = next == before ? stalled + 1 : 0;
        if (stalled >= count) {
            ZELogWarn(
                "Dynamic template: a full cycle of segments placed no file; distribution ends");
            break;
        }
    }

    if (exit) {
        // Fewer files than reserved can be left, because a spread may consume videos beyond
        // segmentFiles. With 5 videos and an exit of 2, a need of 2 at index 2 moves next to 4 and
        // leaves the exit one. A negative result, when the entrance claims more files than exist,
        // simply makes no slots.
        const int64_t exitTaken = std::min(fileCount - next, exitFiles);
        for (int64_t j = 0; j < exitTaken; ++j)
            result.slots.push_back({kExit, static_cast<int>(j)});
        // The exit is given every file still left (it shows them only when they are enough).
        const int64_t given =
            exit->sourceCount > 0 && next < fileCount ? fileCount - next : static_cast<int64_t>(0);
        result.placements.push_back({kExit, next, given, false, 0.0, false});
        // The exit's length counts even when it was given no file.
        pos = addFrames(pos, partLength(*exit));
    }
    result.frameCount = pos;
    return result;
}

}  // namespace Tolvane::Core
