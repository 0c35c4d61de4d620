// Records the draws that go through the driver's table of entry points (glDrawArrays,
// glDrawElements) while it lives: the two entries point at recording functions that call the
// functions they replaced (the GL check's, when it is on). A draw made past the table, straight
// to the GL library, is not recorded, nor seen by the GL check. One recorder at a time, on the
// test's drawing thread.
#pragma once

#include <vector>

#include "Render/GPU/GLHeaders.h"

namespace TolvaneTest {

class GLDrawRecorder {
public:
    struct Draw {
        GLenum mode = 0;
        GLsizei count = 0;
    };

    GLDrawRecorder();
    ~GLDrawRecorder();
    GLDrawRecorder(const GLDrawRecorder&) = delete;
    GLDrawRecorder& operator=(const GLDrawRecorder&) = delete;

    const std::vector<Draw>& draws() const;
    // How many of the draws used the mode and drew count vertices or indices.
    int count(GLenum mode, GLsizei count) const;
};

}  // namespace TolvaneTest
