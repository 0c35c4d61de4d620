// The entry points of the face-landmark library, as one process-wide table. The library is
// loaded at run time; until it is, every entry is null and no landmark graph can be made, which
// every user treats as a picture without faces.
//
// How the engine uses the table:
//  - a media source makes one graph for its frames (createGraph with the two values its caller
//    gives), starts it (startGraph with the graph and null; lowest bit of the answer set when it
//    started), feeds it each new frame (processPixelBuffer: the graph, the frame with one
//    reference that the callee takes over and gives back with SharedFrameBuffer::release, and
//    the frame's width and height), then stops and destroys it (stopGraph, destroyGraph);
//  - face effects ask the graph for the faces of the last frame processed: faceCount, and
//    faceLandmarks (graph, face index, then where to store a malloc'd block of `count` floats,
//    x, y, z per point as fractions of the frame from its top left, and a second malloc'd block
//    the caller frees unread).
// All calls come from the thread that draws the render tree.
#pragma once

namespace Tolvane::Core {

class SharedFrameBuffer;

struct FaceLandmarkFunctions {
    void* (*createGraph)(bool flag, int mode) = nullptr;
    void (*destroyGraph)(void* graph) = nullptr;
    int (*startGraph)(void* graph, void* options) = nullptr;
    void (*processPixelBuffer)(void* graph, SharedFrameBuffer* frame, int width,
                               int height) = nullptr;
    void (*stopGraph)(void* graph) = nullptr;
    int (*faceCount)(void* graph) = nullptr;
    void (*faceLandmarks)(void* graph, int face, float** points, int* count,
                          void** extra) = nullptr;
};

// A copy of the table installed now (every entry null before a library is loaded).
FaceLandmarkFunctions faceLandmarkFunctions();
// Installs the library's entry points (an all-null table unloads); any thread.
void setFaceLandmarkFunctions(const FaceLandmarkFunctions& functions);

}  // namespace Tolvane::Core
