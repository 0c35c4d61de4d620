// How much GL buffer memory the path and mask meshes drawn on this thread may hold: one draw's
// vertex, index and anti-alias band buffers at most WorkLimits::kMaxDrawBufferBytes, all the
// draws of one frame together at most kMaxFrameDrawBufferBytes. A painter weighs its mesh here
// before it hands anything to GL; a mesh beyond either bound is not handed to GL (the painter
// draws it from its coverage instead, with a log line): the driver's own allocations are not
// checked, and one failing there ends the process. The frame is counted from startFrame, which the
// render manager calls before each frame it draws. Each drawing thread holds its own GL context and
// its own count.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Render/GPU/GLHeaders.h"

namespace Tolvane::Core {

class DrawBudget {
public:
    DrawBudget() = delete;

    // A new frame: nothing is taken yet.
    static void startFrame();
    // Takes bytes from what is left of the frame's budget; false, with nothing taken, when they
    // pass one draw's bound or what is left.
    static bool take(int64_t bytes);
    // Bytes taken since the last startFrame.
    static int64_t frameBytes();
    // The bytes the GL buffers of one mesh hold: count elements of elementBytes each, or the
    // capacity of a buffer that already holds more (it is kept, not shrunk, for a smaller mesh).
    static int64_t bufferBytes(int64_t count, int64_t capacity, int64_t elementBytes);

    // One GL buffer of a path or mask mesh, as its painter holds it.
    struct MeshBuffer {
        GLuint& name;
        int& capacity;
        int64_t count;         // elements the mesh needs now
        int64_t elementBytes;  // bytes of one element
        bool weighed;          // false for a buffer this mesh does not draw with
    };
    // The bytes of a mesh's weighed buffers: bufferBytes of each.
    static int64_t meshBytes(const MeshBuffer* buffers, size_t count);
    // Takes the bytes of a mesh's weighed buffers (meshBytes, left in bytes for the caller's
    // log line) from the frame's budget. When they do not fit, every buffer is let go, so that
    // nothing of an earlier mesh is drawn in place of this one.
    static bool takeMesh(MeshBuffer* buffers, size_t count, int64_t& bytes);
};

}  // namespace Tolvane::Core
