// Loads a face-landmark library at run time and installs its entry points as the process's
// landmark table (Render/Sources/FaceLandmarkFunctions.h), which the camera source and the face
// effects use. The library is opened from an absolute path the application gives, never from a
// name a template carries; a name the library lacks is a null entry, and a table without a
// create entry makes no graph, so the effects then see no faces.
//
// Frames reach the library as a reference-counted BGRA buffer (tolvane/TLFaceLibrary.h) that
// wraps the source's shared frame: the library's release gives the frame back.
//
// Any thread; the table is read on the drawing thread.
#pragma once

#include <string>

namespace Tolvane::Core {

class FaceLandmarkLibrary {
public:
    // Opens the library and installs its table, replacing any installed before. False, with one
    // log line and the table as it was, for an empty or relative path or a library that does
    // not open.
    static bool load(const std::string& path);
    // Installs the empty table (graphs already made keep their library, which stays loaded).
    static void unload();
};

}  // namespace Tolvane::Core
