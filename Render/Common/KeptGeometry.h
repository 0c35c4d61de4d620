// How many bytes of geometry what is drawn on this thread keeps from one frame to the next, held
// to a bound (WorkLimits::kMaxKeptGeometryBytes unless set otherwise): the copies repeaters made,
// path caches, meshes and their GL buffers, and contributors that keep bytes across frames (a
// cache of coverages).
//
// A frame is counted from startFrame, which the render manager calls before each frame it draws,
// up to endFrame after it; a tree drawn within another's frame on the same thread counts in that
// frame. Each holder (a shape layer) reports what it keeps once it is drawn, in
// drawing order: while the frame's total stays within the bound it keeps it, and past it the
// holder just drawn lets go of what it keeps and builds it again when it is next drawn. Which
// holders keep depends on the frame alone (what was drawn before in it), never on earlier
// frames; a holder drawn again in the same frame (a composition shown twice, a depth peel)
// replaces its count. Holders not drawn in a frame keep nothing (a layer out of its time lets go
// of its geometry when it is unprepared). Contributors report what they hold whenever it changes
// and are counted in every frame until they report 0; they may ask room() before they grow.
//
// Each drawing thread holds its own count; the bound is the process's.
#pragma once

#include <cstdint>

namespace Tolvane::Core {

class KeptGeometry {
public:
    KeptGeometry() = delete;

    // The environment variable that sets the bound in whole MiB, for every program of the engine.
    static constexpr const char* kBoundVariable = "TOLVANE_KEPT_GEOMETRY_MIB";

    // What one holder counted in the frame it was last drawn in.
    struct Holding {
        uint64_t frame = 0;
        int64_t bytes = 0;
    };

    // A new frame: no holder's bytes are counted yet (the contributors' are).
    static void startFrame();
    // The frame is drawn: the counts stay for anyone to read; keep counts nothing until the next
    // startFrame.
    static void endFrame();
    // A holder just drawn keeps bytes until it is next drawn: true when the frame's total with
    // them (in place of what the holder counted earlier in the frame) stays within the bound, and
    // they are counted. False, counting nothing more, when it would pass the bound: the holder
    // lets go of what it keeps and calls letGo. Outside a frame always true, nothing counted.
    static bool keep(Holding& holding, int64_t bytes);
    // The holder let go of what it kept: what it counted in the frame goes from the total.
    static void letGo(Holding& holding);
    // A contributor (keyed by its address) holds bytes across frames, in place of what it held
    // before; 0 takes it out of the count.
    static void hold(const void* contributor, int64_t bytes);
    // Bytes counted now: what the holders drawn in the frame keep plus what contributors hold.
    static int64_t total();
    // What is left under the bound (negative when the contributors alone pass it).
    static int64_t room();

    // The bound in bytes: set by setBound, else by the environment variable (read once), else
    // WorkLimits::kMaxKeptGeometryBytes.
    static int64_t bound();
    // Sets the bound for every thread (tests draw a small instance under a lowered one); a
    // negative value goes back to the environment's or the table's.
    static void setBound(int64_t bytes);
    // The bound in bytes a text of the environment variable gives: a whole number of MiB from 0
    // up to 2^30 (digits only); -1 for anything else.
    static int64_t ParseMiB(const char* text);
};

}  // namespace Tolvane::Core
